#include "argumentsplitter.h"

#include <cstring>

namespace {

// The long options that take a value (the next argument, or after "=").
bool takesValue(const QByteArray& name)
{
    static const char* const names[] = {"--keyword",
                                        "--synonyms",
                                        "--max-line-length",
                                        "--delimiter",
                                        "--refresh-rate",
                                        "--threads",
                                        "--save",
                                        "--append",
                                        "--format",
                                        "--change-prices",
                                        "--price-text",
                                        "--decimal-symbol",
                                        "--thousand-separator",
                                        "--currency-symbol",
                                        "--price-min",
                                        "--price-max"};
    for (const char* known : names) {
        if (name == known)
            return true;
    }
    return false;
}

// --color and --colour take their value after "=" only: "--color never" is a catalog "never".
bool takesOptionalValue(const QByteArray& name)
{
    return name == "--color" || name == "--colour";
}

constexpr char ShortWithValue[] = "kj";
constexpr char ShortFlags[] = "nlVh";

} // namespace

bool ArgumentSplitter::split(int argc, char** argv, std::vector<QByteArray>* arguments, QString* error)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
            arguments->emplace_back(argument);
            continue;
        }
        if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            arguments->emplace_back(argument);
        } else if (argument[1] == '-') {
            if (!splitLong(argc, argv, &i, arguments, error))
                return false;
        } else if (!splitShort(argc, argv, &i, arguments, error)) {
            return false;
        }
    }
    return true;
}

bool ArgumentSplitter::splitLong(int argc, char** argv, int* i, std::vector<QByteArray>* arguments,
                                 QString* error)
{
    const QByteArray argument(argv[*i]);
    const qsizetype equals = argument.indexOf('=');
    const QByteArray name = equals < 0 ? argument : argument.first(equals);
    if (equals < 0 || takesOptionalValue(name)) {
        arguments->push_back(argument);
        // The value goes on as it is, whatever it looks like: "--keyword -5" looks for "-5".
        if (equals < 0 && takesValue(name) && *i + 1 < argc)
            arguments->emplace_back(argv[++*i]);
        return true;
    }
    if (!takesValue(name)) {
        // An option of the program's that takes no value, or none of its options at all.
        *error = QStringLiteral("option '%1' takes no value").arg(QString::fromLocal8Bit(name));
        return false;
    }
    arguments->push_back(name);
    arguments->push_back(argument.sliced(equals + 1));
    return true;
}

bool ArgumentSplitter::splitShort(int argc, char** argv, int* i, std::vector<QByteArray>* arguments,
                                  QString* error)
{
    const char* letters = argv[*i] + 1;
    for (const char* p = letters; *p != '\0'; ++p) {
        const QByteArray option = QByteArray("-") + *p;
        if (std::strchr(ShortWithValue, *p)) {
            arguments->push_back(option);
            // The rest of the argument is the value ("-kkettle", "-j2"), else the next argument.
            if (p[1] != '\0')
                arguments->emplace_back(p + 1);
            else if (*i + 1 < argc)
                arguments->emplace_back(argv[++*i]);
            return true;
        }
        if (!std::strchr(ShortFlags, *p)) {
            // One letter alone goes on as it is, for the parser's own "unknown option".
            if (p == letters && p[1] == '\0') {
                arguments->push_back(option);
                return true;
            }
            *error = QStringLiteral("unknown option -%1").arg(QString::fromLocal8Bit(p, 1));
            return false;
        }
        arguments->push_back(option);
    }
    return true;
}
