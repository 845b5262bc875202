#pragma once
// `zoriva duplicates [--out FILE.xlsx]`: the students probably entered twice, one pair a line.
#include <QStringList>

class Installation;
class QCommandLineParser;

int DuplicatesCommand(Installation &installation, const QCommandLineParser &parser, const QStringList &arguments);
