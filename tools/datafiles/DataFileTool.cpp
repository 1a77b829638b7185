// larkway-datafile: produces the shipped glist.dat and rlist.dat from their readable sources
// and turns a .dat file back into its source form.
//
//   larkway-datafile [--code-page NAME] games SOURCE OUTPUT
//   larkway-datafile [--code-page NAME] routes SOURCE OUTPUT
//   larkway-datafile [--code-page NAME] dump-games FILE
//   larkway-datafile [--code-page NAME] dump-routes FILE

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "GameSource.h"
#include "RouteSource.h"
#include "os/ReplaceFile.h"
#include "os/TextCodec.h"
#include "tunnel/DataFileScramble.h"

namespace {

// Prints both command forms and returns exit code 2, which main uses for any argument list it does
// not recognise.
int Usage() {
    std::fputs(
        "usage: larkway-datafile [--code-page NAME] games|routes SOURCE OUTPUT\n"
        "       larkway-datafile [--code-page NAME] dump-games|dump-routes FILE\n",
        stderr);
    return 2;
}

// Every read, write or source error ends here with exit code 1, with the message prefixed by the
// tool name.
int Fail(const QString& text) {
    std::fprintf(stderr, "larkway-datafile: %s\n", qPrintable(text));
    return 1;
}

int Build(const QString& kind, const QString& sourcePath, const QString& outputPath) {
    QFile sourceFile(sourcePath);
    if (!sourceFile.open(QIODevice::ReadOnly)) return Fail(sourcePath + ": cannot be read");
    // The readable source is always taken as UTF-8, whatever code page is chosen.
    const QString source = QString::fromUtf8(sourceFile.readAll());
    SourceError error;
    std::optional<QByteArray> text =
        kind == u"games" ? BuildGameList(source, error) : BuildRouteList(source, error);
    if (!text)
        return Fail(QStringLiteral("%1:%2: %3").arg(sourcePath).arg(error.line).arg(error.what));
    // Build runs the same ScrambleBytes call that Dump uses to recover the text; the file is only
    // written once the whole source has been accepted.
    ScrambleBytes(*text);
    if (!os::ReplaceFile(outputPath, *text)) return Fail(outputPath + ": cannot be written");
    return 0;
}

int Dump(const QString& kind, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Fail(path + ": cannot be read");
    QByteArray text = file.readAll();
    // Dump runs the same ScrambleBytes call as Build on the file's bytes before handing them to
    // the dump functions, which expect unscrambled text.
    ScrambleBytes(text);
    const QString source = kind == u"dump-games" ? DumpGameList(text) : DumpRouteList(text);
    const QByteArray utf8 = source.toUtf8();
    // The source text goes to standard output as UTF-8, and Dump returns 0 once the file has been
    // read.
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // "--code-page NAME" is only recognised as the first two arguments, and it is applied before
    // Build or Dump runs any conversion.
    if (args.size() >= 2 && args[0] == u"--code-page") {
        os::SetAnsiCodePage(args[1].toLatin1());
        args = args.mid(2);
    }
    // The argument count must match exactly: three after the optional code page for building and
    // two for dumping.
    if (args.size() == 3 && (args[0] == u"games" || args[0] == u"routes"))
        return Build(args[0], args[1], args[2]);
    if (args.size() == 2 && (args[0] == u"dump-games" || args[0] == u"dump-routes"))
        return Dump(args[0], args[1]);
    return Usage();
}
