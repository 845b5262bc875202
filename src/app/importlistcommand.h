#pragma once
// `zoriva import-list FILE [--institution NAME] [--course N] [--dry-run] [--out FILE.xlsx]`: an
// institution's list read into the roster, the rows left out one a line.
#include <QStringList>

class Installation;
class QCommandLineParser;

int ImportListCommand(Installation &installation, const QCommandLineParser &parser, const QStringList &arguments);
