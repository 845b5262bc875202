/*
 * Builds the whole dialog in its constructor: an emblem and the contacts side by side, with a
 * footer below them. The labels are children of the dialog, which deletes them, and the named
 * objects can be found by their object names.
 */
#include "app/aboutdialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace {

const char *const ContactsHtml = "<b>Отдел информационных технологий</b><br>"
                                 "администрации Заречного муниципального района<br><br>"
                                 "Ответственный: Корнилов Андрей Петрович<br>"
                                 "Телефон: (38522) 4-17-09<br>"
                                 "E-mail: <a href=\"mailto:it@zarechny-mr.example\">it@zarechny-mr.example</a>";

QLabel *createLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

// The resources are compiled into a static library, whose registration the linker drops unless
// some code refers to it. Outside any namespace, as the macro requires.
static void registerResources()
{
    Q_INIT_RESOURCE(zoriva);
}

// QDialog already centres itself on its parent when shown and closes on Esc.
TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    // Has to run before the pixmap is loaded, or the ":/logo.png" path may not resolve.
    registerResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О Программе"));
    setFixedSize(470, 152);
    QPalette colours = palette();
    // The colour is set on a copy of the palette, so it takes effect only through setPalette.
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);

    QLabel *logo = createLabel(QStringLiteral("imgLogo"), this);
    logo->setPixmap(QPixmap(QStringLiteral(":/logo.png")));
    logo->setAlignment(Qt::AlignCenter);

    QLabel *contacts = createLabel(QStringLiteral("lblContacts"), this);
    contacts->setText(QString::fromUtf8(ContactsHtml));
    // Without this a click on the link only emits a signal and opens nothing.
    contacts->setOpenExternalLinks(true);
    contacts->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QLabel *footer = createLabel(QStringLiteral("lblFooter"), this);
    footer->setText(QStringLiteral("© 2026, Зорива"));
    footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    footer->setForegroundRole(QPalette::PlaceholderText);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(12, 10, 12, 6);
    layout->setHorizontalSpacing(16);
    layout->addWidget(logo, 0, 0);
    layout->addWidget(contacts, 0, 1);
    layout->addWidget(footer, 1, 0, 1, 2);
    // The contacts' column takes the spare width, and the emblem keeps its own.
    layout->setColumnStretch(1, 1);
}
