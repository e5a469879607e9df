#include "gui/app/program_arguments.h"

namespace vaultine::gui {

ProgramArguments SplitProgramArguments(const QStringList& words) {
    ProgramArguments args;
    auto keep = [&args](const QString& word) {
        args.options += (args.options.empty() ? "" : " ") + word.toStdString();
    };
    qsizetype w = 0;
    for (; w < words.size(); ++w) {
        const QString& word = words[w];
        if (word == "--help" || word == "-h" || word == "--version") {
            (word == "--version" ? args.version : args.help) = true;
            return args;
        }
        if (word == "--encrypt" || word == "--decrypt") {
            args.route = word == "--encrypt" ? FileRoute::Encrypt : FileRoute::Decrypt;
            ++w;
            break;
        }
        if (word == "--") {
            ++w;
            break;
        }
        if (word.size() < 2 || word[0] != '-')
            break;
        // Letters of one word are read in turn ("-lp3"); a value is the rest of the word or the
        // next word.
        bool valueRead = false, stop = false;
        for (qsizetype c = 1; c < word.size(); ++c) {
            const QChar option = word[c];
            if (option == 'l')
                continue;
            if (option != 'd' && option != 'p') {
                stop = true; // an unknown option ends the options and is not a file
                break;
            }
            if (c + 1 < word.size()) {
                keep(word);
            } else if (w + 1 < words.size()) {
                keep(word);
                keep(words[++w]);
            } else {
                stop = true; // a missing value ends the options
                break;
            }
            valueRead = true;
            stop = option == 'd';
            break;
        }
        if (!valueRead && !stop)
            keep(word);
        if (stop) {
            ++w;
            break;
        }
    }
    for (; w < words.size(); ++w)
        args.files << words[w];
    return args;
}

} // namespace vaultine::gui
