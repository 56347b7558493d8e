// Big5 (code page 950) decoding and encoding.
// Invariants: no crash; decoding is stable (decode, encode, decode gives the
// same text); a text Big5 can hold comes back equal from encode and decode;
// byteLength is the encoded length; cutToBytes gives a prefix within the
// limit that is never more than one character short of it; every
// character's code leads back to the character.
#include "fuzz/harness.h"

#include "platform/core/big5.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString decoded = big5::decode(bytes);
    FUZZ_CHECK(big5::decode(big5::encode(decoded)) == decoded || !big5::unencodable(decoded).isEmpty(),
               QString::fromLatin1(bytes.toHex()));

    // The same bytes read as UTF-8: any Unicode text.
    const QString text = fuzz::text(data, size);
    const QByteArray enc = big5::encode(text);
    if (big5::unencodable(text).isEmpty()) FUZZ_CHECK(big5::decode(enc) == text, text);
    FUZZ_CHECK(big5::byteLength(text) == enc.size(), text);

    const qsizetype limit = size ? data[0] % 64 : 0;
    const QString cut = big5::cutToBytes(text, limit);
    FUZZ_CHECK(text.startsWith(cut), text);
    FUZZ_CHECK(big5::byteLength(cut) <= limit, text);
    if (cut.size() < text.size()) {
        const qsizetype next = text[cut.size()].isHighSurrogate() ? 2 : 1;
        FUZZ_CHECK(big5::byteLength(text.left(cut.size() + next)) > limit, text);
    }

    for (QChar ch : text) {
        const int code = big5::charCode(ch);
        if (code >= 0) FUZZ_CHECK(big5::fromCode(code) == ch, QString(ch));
    }
    return 0;
}
