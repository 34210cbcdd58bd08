// Code page 936 (GBK) bytes of texts as Python's "gbk" codec makes them: an
// encoder independent of the program's own, to check what goes on the wire.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace gbk_peer {

// UTF-8 of a text of the Basic Multilingual Plane.
inline std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        const auto u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

inline int HexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The bytes of each text (no line breaks in them); empty when Python did not answer.
inline std::vector<std::string> Encode(const std::vector<std::wstring>& texts)
{
    // A file of this process's own: tests of several processes ask at the same time.
    static int calls = 0;
    const std::string path =
        testing::TempDir() + "gbk_peer_texts_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt";
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::wstring& t : texts)
            out << Utf8(t) << "\n";
    }
    const std::string command = "/usr/bin/python3 -c \"import sys\n"
                                "for l in open(sys.argv[1],encoding='utf-8').read().split('\\n')[:-1]:\n"
                                " print(l.encode('gbk').hex())\" " + path;
    std::vector<std::string> bytes;
    FILE* pipe = popen(command.c_str(), "r");
    char line[8192];
    while (pipe && std::fgets(line, sizeof line, pipe)) {
        std::string decoded;
        for (size_t i = 0; line[i] && line[i + 1] && line[i] != '\n'; i += 2)
            decoded += static_cast<char>(HexValue(line[i]) * 16 + HexValue(line[i + 1]));
        bytes.push_back(decoded);
    }
    if (pipe)
        pclose(pipe);
    std::remove(path.c_str());
    if (bytes.size() != texts.size())
        bytes.clear();
    return bytes;
}

// The NMEA checksum of a sentence's bytes: exclusive-or of those between "$" and "*".
inline unsigned XorBetweenDollarAndStar(const std::string& bytes)
{
    unsigned sum = 0;
    for (size_t i = 1; i < bytes.size() && bytes[i] != '*'; ++i)
        sum ^= static_cast<unsigned char>(bytes[i]);
    return sum;
}

}  // namespace gbk_peer
