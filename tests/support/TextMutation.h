#pragma once
// Mutations for the bounded randomized runs of the parsers of outside data; with a fixed seed a
// failure repeats.

#include <cstddef>
#include <random>
#include <string>
#include <vector>

// A few edits of `fixture`: a byte overwritten or one of its bits flipped, one of `pieces`
// inserted, a span deleted or repeated in place, or the rest cut off.
inline std::string MutateText(const std::string& fixture, const std::vector<std::string>& pieces,
                              std::mt19937& random) {
    std::string bytes = fixture;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
        const size_t at = random() % bytes.size();
        switch (random() % 6) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1:
                if (!pieces.empty()) bytes.insert(at, pieces[random() % pieces.size()]);
                break;
            case 2: bytes.erase(at, 1 + random() % 64); break;
            case 3: bytes.insert(at, bytes.substr(at, 1 + random() % 256)); break;
            case 4: bytes.resize(at); break;
            default: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
        }
    }
    return bytes;
}
