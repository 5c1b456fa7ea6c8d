#pragma once

// Odd numbers: every sign, word, hex and exponent shape the C libraries'
// number readers treat specially, each with every kind of n-char-sequence
// and a character after it. The same list on every run.
#include <string>
#include <vector>

// Returns 3 * 42 * 40 * 8 = 40320 texts, the follower changing fastest. Duplicates stay in: nan
// with sequence "(" and no follower equals nan with no sequence and follower "(".
inline std::vector<std::string> oddNumbers()
{
    const char* const signs[] = {"", "+", "-"};
    // clang-format off
    const char* const words[] = {"nan", "NaN", "NAN", "nAn", "na", "n", "nanx", "inf", "INF", "infinity", "Infinity",
                                 "infin", "infinit", "infinityx", "in", "i", "0x", "0X", "0x.", "0x.p", "0x1p", "0x1p+",
                                 "0x1.8p1", "0X1P-2", "0xp1", "0x.8", "0x1g", "1e", "1e+", "1e-", "1E5", ".5e", ".5",
                                 "5.", ".", "1.e5", "0", "12", "1200", "1e5x", "00x1", "0x0x"};
    // The long decimals are 2^64 - 1 and 2^64, either side of what 64 bits hold. No entry may hold
    // a line feed or NUL, since callers print each text inside one line through c_str().
    const char* const sequences[] = {"", "(", "()", "(abc)", "(a b)", "(a,b)", "(0x1f)", "(0X1F)", "(123)", "(0123)",
                                     "(089)", "(_)", "(_1)", "(-1)", "(+1)", "(a", "(((", "(a)b", "(x)(y)", "(1.5)",
                                     "($)", "(\t)", "(0x)", "(0xg)", "(18446744073709551615)",
                                     "(18446744073709551616)", "(99999999999999999999999)", "(0x7ffffffffffff)",
                                     "(0x8000000000000)", "(0xfffffffffffffffff)", "(AZaz09_)", "(1)", "(12",
                                     "(xy)", "( x)", "(x )", ")", "(\xc3\xa9)", "(0", "(0x1p3)"};
    // clang-format on
    const char* const followers[] = {"", " ", "x", ")", "(", "5", ".", "e1"};
    std::vector<std::string> numbers;
    for (const char* sign : signs) {
        for (const char* word : words) {
            for (const char* sequence : sequences) {
                for (const char* follower : followers) {
                    // The std::string comes first because two char pointers cannot be joined with
                    // +.
                    numbers.push_back(std::string(sign) + word + sequence + follower);
                }
            }
        }
    }
    return numbers;
}
