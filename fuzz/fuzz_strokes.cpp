// StrokeCount: strokes of a text's first character from its Big5 code.
// Invariants: no crash or hang; the count is from 0 to 48; 0 for an empty
// text; only the first character counts; a non-zero count means the first
// character has a Big5 code in one of the two ideograph blocks (A440-C67E,
// C940-F9D5) or is one of the single ideographs outside them (A259-A261,
// C6A1, F9D6-F9DC); and within a block, where the characters stand in stroke
// order, a higher code never has fewer strokes (but for F9C6, which Big5
// keeps among the 28- and 29-stroke characters).
#include "fuzz/harness.h"

#include "platform/core/big5.h"
#include "util/strokes.h"

namespace {

// 1 for the frequently used block, 2 for the less frequently used one, else 0.
int block(int code) {
    if (code >= 0xA440 && code <= 0xC67E) return 1;
    if (code >= 0xC940 && code <= 0xF9D5) return 2;
    return 0;
}

bool single(int code) {
    return (code >= 0xA259 && code <= 0xA261) || code == 0xC6A1 || (code >= 0xF9D6 && code <= 0xF9DC);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Read as UTF-8 and as Big5, so both ways of reaching the ideographs are tried.
    for (const QString& text : {fuzz::text(data, size), big5::decode(fuzz::bytes(data, size))}) {
        const int count = StrokeCount(text);
        FUZZ_CHECK(count >= 0 && count <= 48, text);
        if (text.isEmpty()) {
            FUZZ_CHECK(count == 0, text);
            continue;
        }
        FUZZ_CHECK(StrokeCount(text.left(1)) == count, text);
        const int code = text[0].isSurrogate() ? -1 : big5::charCode(text[0]);
        if (count != 0) FUZZ_CHECK(block(code) != 0 || single(code), text);
        if (block(code) != 0) FUZZ_CHECK(count >= 1, text);
        // the next character against the first
        if (text.size() < 2 || text[1].isSurrogate()) continue;
        const int next = big5::charCode(text[1]);
        if (block(code) == 0 || block(code) != block(next) || code == 0xF9C6 || next == 0xF9C6) continue;
        const int nextCount = StrokeCount(text.mid(1));
        FUZZ_CHECK(code < next ? count <= nextCount : count >= nextCount, text);
    }
    return 0;
}
