// Start-up: the command line decides between the headless commands and the editor.

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/EditorApp.h"
#include "app/FormatCommand.h"
#include "model/StringTable.h"

namespace {
int UsageError(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    return 2;
}

// The headless commands and unknown long options (usage errors) are answered without
// a display; everything else, Qt's own options like -platform included, starts the
// editor window.
bool IsHeadless(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        for (std::string_view option :
             {"--format", "-o", "--output", "-q", "--quiet", "-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (arg == option || (arg.size() > option.size() && arg.substr(0, option.size()) == option &&
                                  arg[option.size()] == '='))
                return true;
        }
        if (arg.substr(0, 2) == "--")
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char* argv[])
{
    if (!IsHeadless(argc, argv))
        return CEditorApp::RunEditor(argc, argv);

    // The headless commands need no display: a core application only.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(str::kAppTitle);
    QCoreApplication::setApplicationVersion(VELTRIN_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(str::kCliDescription);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption formatOption(QStringLiteral("format"), str::kCliFormat);
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")}, str::kCliOutput,
                                          str::kCliOutputName);
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")}, str::kCliQuiet);
    parser.addOption(formatOption);
    parser.addOption(outputOption);
    parser.addOption(quietOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), str::kCliFileArg, QStringLiteral("[FILE]"));

    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser.errorText().toUtf8().constData());
    if (parser.isSet(helpOption))
        parser.showHelp(0);
    if (parser.isSet(versionOption))
        parser.showVersion();

    const QStringList files = parser.positionalArguments();
    if (parser.isSet(formatOption)) {
        if (files.size() != 1)
            return UsageError(str::kCliFormatNeedsOneFile);
        std::optional<std::string> out;
        if (parser.isSet(outputOption))
            out = parser.value(outputOption).toStdString();
        return RunFormatCommand(files.front().toStdString(), out, parser.isSet(quietOption));
    }
    if (parser.isSet(quietOption))
        return UsageError(str::kCliQuietNeedsFormat);
    return UsageError(str::kCliOutputNeedsFormat);
}
