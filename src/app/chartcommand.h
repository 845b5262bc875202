#pragma once
// "zoriva chart NAME --out FILE": one chart of the season's progress written to PNG, SVG or PDF.
#include <QStringList>

class Installation;
class QCommandLineParser;

// Exit code 0 when the file is written, 1 when it could not be (the reason on stderr), 2 for an
// unknown chart name, a missing --out or a file type other than PNG, SVG or PDF.
int ChartCommand(Installation &installation, const QCommandLineParser &parser, const QStringList &arguments);
