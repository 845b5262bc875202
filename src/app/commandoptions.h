/*
 * Defines the command-line options as shared constants, so that the code registering an option
 * with the parser and the code asking for its value use the same object. They are `inline`, which
 * gives the program one copy however many files include them. An option with a third argument
 * takes a value; one without it is a switch, tested with isSet.
 */
#pragma once
// The options of the program's headless commands, shared by the files that implement them.
#include <QCommandLineOption>
#include <QStringList>

// Forward declarations are enough, as CommandFunction names these types only by reference.
class Installation;
class QCommandLineParser;

// A new option with a value also needs its name in the list in HasCommand, which reads the
// arguments without the parser.
inline const QCommandLineOption DirOption(QStringLiteral("dir"), QStringLiteral("Папка программы."),
                                          QStringLiteral("DIR"));
inline const QCommandLineOption OutOption(QStringLiteral("out"), QStringLiteral("Файл результата."),
                                          QStringLiteral("FILE"));
inline const QCommandLineOption PackedOption(QStringLiteral("packed"), QStringLiteral("Выгрузить базу в ZIP-архиве."));
inline const QCommandLineOption StudentOption(QStringLiteral("student"),
                                              QStringLiteral("ID студента для карты и анкеты."), QStringLiteral("ID"));
inline const QCommandLineOption YesOption(QStringLiteral("yes"),
                                          QStringLiteral("Ответить «Да» на вопрос объединения."));
inline const QCommandLineOption
    PortOption(QStringLiteral("port"), QStringLiteral("Порт сервера для сетевых компьютеров."), QStringLiteral("N"));
inline const QCommandLineOption InstitutionOption(QStringLiteral("institution"),
                                                  QStringLiteral("Учебное заведение строк списка, где его нет."),
                                                  QStringLiteral("NAME"));
inline const QCommandLineOption CourseOption(QStringLiteral("course"),
                                             QStringLiteral("Курс строк списка, где его нет."), QStringLiteral("N"));
inline const QCommandLineOption DryRunOption(QStringLiteral("dry-run"),
                                             QStringLiteral("Проверить список, ничего не записывая."));

// A command's arguments are the words after its name; it answers the process's exit code.
using CommandFunction = int (*)(Installation &, const QCommandLineParser &, const QStringList &arguments);
