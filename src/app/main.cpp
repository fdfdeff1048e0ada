// Start-up: the command line decides between the headless commands and the editor.

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/EditorApp.h"
#include "app/FormatCommand.h"
#include "app/QtOptions.h"
#include "app/ValidateCommand.h"
#include "app/XPathCommand.h"
#include "model/StringTable.h"
#include "qt/QtString.h"

namespace {
// Shared exit for command-line mistakes: the status is 2, apart from the 1 that a failed load or
// write gives.
int UsageError(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    return 2;
}

// The headless commands, unknown options and a second FILE (usage errors) are
// answered without a display. Otherwise the editor window starts, and its
// application object takes Qt's own options (-platform, --style, -reverse, ...).
bool IsHeadless(int argc, char* argv[])
{
    // Counts the FILE arguments; a lone - is one too, as the dash test below asks for a second
    // character.
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            // All that follows -- is a file, even with a leading dash: veltrin -- -a b has argc 4
            // and i 1, so 4 - 1 - 1 = 2 files.
            files += argc - i - 1;
            break;
        }
        // Steps over a Qt option's value so that it is not taken for a file: with -style fusion
        // x.xml, values is 1, i moves to fusion and the loop goes on to x.xml, giving one file. A
        // -1 leaves i alone and falls to the dash test.
        if (const int values = QtOptionValues(arg); values >= 0)
            i += values;
        else if (arg.size() > 1 && arg[0] == '-')
            return true; // ours are all headless; any other is a usage error
        else
            ++files;
    }
    // Two files make a usage error, answered without a window; none or one opens the editor.
    return files > 1;
}

// A plain scan of the arguments, because the kind of application object is chosen before the
// parser runs. It stops at --, past which the same text would be a file name.
bool AsksForHelpAll(int argc, char* argv[])
{
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        if (std::string_view(argv[i]) == "--help-all")
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char* argv[])
{
    if (!IsHeadless(argc, argv))
        return CEditorApp::RunEditor(argc, argv);

    // The headless commands need no display: a core application only, without Qt's GUI
    // options. --help-all lists those too, so it makes a GUI application on the
    // offscreen platform, which needs no display either.
    std::vector<char*> args = WithoutQtOptions(argc, argv);
    // The vector's last element is left out of the count. The application keeps references to
    // argCount and the array, so both are declared before it and outlive it.
    int argCount = static_cast<int>(args.size()) - 1;
    std::unique_ptr<QCoreApplication> application;
    if (AsksForHelpAll(argCount, args.data())) {
        // Has to be set before the QApplication is constructed, which reads it to pick its
        // platform.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argCount, args.data());
    } else {
        application = std::make_unique<QCoreApplication>(argCount, args.data());
    }
    QCoreApplication::setApplicationName(ToQString(str::kAppTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTRIN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(ToQString(str::kCliDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption formatOption(QStringLiteral("format"), ToQString(str::kCliFormat));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")}, ToQString(str::kCliOutput),
                                          ToQString(str::kCliOutputName));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")}, ToQString(str::kCliQuiet));
    const QCommandLineOption xpathOption(QStringLiteral("xpath"), ToQString(str::kCliXPath),
                                         ToQString(str::kCliXPathName));
    const QCommandLineOption validateOption(QStringLiteral("validate"), ToQString(str::kCliValidate),
                                            ToQString(str::kCliValidateSchemaName));
    const QCommandLineOption nsOption(QStringLiteral("ns"), ToQString(str::kCliNamespace),
                                      ToQString(str::kCliNamespaceName));
    parser.addOption(formatOption);
    parser.addOption(outputOption);
    parser.addOption(quietOption);
    parser.addOption(xpathOption);
    parser.addOption(nsOption);
    parser.addOption(validateOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), ToQString(str::kCliFileArg), QStringLiteral("[FILE]"));

    // parse reports an error where process would exit by itself, so the status can be 2. It comes
    // before the help test: an unknown option beside --help is still a usage error.
    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(ToStdString(parser.errorText()).c_str());
    // showHelp and showVersion end the process, so nothing below runs after them.
    if (parser.isSet(helpOption))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(*application); // shows the help with Qt's options and exits
    if (parser.isSet(versionOption))
        parser.showVersion();

    const QStringList files = parser.positionalArguments();
    // Tested first of the commands, so a pairing with --validate is refused here and the branches
    // below need not check for it.
    if (parser.isSet(validateOption)) {
        if (parser.isSet(formatOption))
            return UsageError(str::kCliFormatOrValidate);
        if (parser.isSet(xpathOption))
            return UsageError(str::kCliXPathOrValidate);
        if (parser.isSet(nsOption))
            return UsageError(str::kCliNamespaceNeedsXPath);
        if (parser.isSet(outputOption))
            return UsageError(str::kCliOutputNeedsFormat);
        if (parser.isSet(quietOption))
            return UsageError(str::kCliQuietNeedsFormat);
        // Counting the values refuses a repeated --validate, where value alone would take the last
        // one.
        if (files.size() != 1 || parser.values(validateOption).size() != 1)
            return UsageError(str::kCliValidateNeedsOneFile);
        return RunValidateCommand(ToStdString(parser.value(validateOption)), ToStdString(files.front()));
    }
    if (parser.isSet(formatOption) && parser.isSet(xpathOption))
        return UsageError(str::kCliFormatOrXPath);
    if (parser.isSet(xpathOption)) {
        if (files.size() != 1)
            return UsageError(str::kCliXPathNeedsOneFile);
        if (parser.isSet(outputOption))
            return UsageError(str::kCliOutputNeedsFormat);
        if (parser.isSet(quietOption))
            return UsageError(str::kCliQuietNeedsFormat);
        // Both options may be repeated; values keeps their command-line order, which is the order
        // the results are printed in.
        std::vector<std::string> expressions;
        std::vector<std::string> namespaces;
        for (const QString& v : parser.values(xpathOption))
            expressions.push_back(ToStdString(v));
        for (const QString& v : parser.values(nsOption))
            namespaces.push_back(ToStdString(v));
        return RunXPathCommand(expressions, namespaces, ToStdString(files.front()));
    }
    if (parser.isSet(nsOption))
        return UsageError(str::kCliNamespaceNeedsXPath);
    if (parser.isSet(formatOption)) {
        if (files.size() != 1)
            return UsageError(str::kCliFormatNeedsOneFile);
        // Stays empty without -o, which RunFormatCommand takes as standard output.
        std::optional<std::string> out;
        if (parser.isSet(outputOption))
            out = ToStdString(parser.value(outputOption));
        return RunFormatCommand(ToStdString(files.front()), out, parser.isSet(quietOption));
    }
    // No command was given if control gets here: what made the line headless is a second file, -q
    // or -o, and the last return is left with -o.
    if (files.size() > 1)
        return UsageError(str::kCliOneFileOnly);
    if (parser.isSet(quietOption))
        return UsageError(str::kCliQuietNeedsFormat);
    return UsageError(str::kCliOutputNeedsFormat);
}
