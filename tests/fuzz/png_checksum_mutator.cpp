// Under libFuzzer: after each mutation every PNG chunk gets its checksum made
// right again, at the file's start and inside an icon alike. The decoder drops
// a chunk whose checksum fails before it looks at the chunk's data, so without
// this the fuzzer's changes would never reach the handling of the chunks.

#include "platform/PngBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

void fixChecksums(std::uint8_t* data, std::size_t size, std::size_t at)
{
    at += pngbytes::Signature.size();
    while (size - at >= 12) {
        const std::size_t length = qFromBigEndian<quint32>(data + at);
        if (length > size - at - 12)
            return;
        const auto* typed = reinterpret_cast<const char*>(data + at + 4);
        const std::uint32_t crc = pngbytes::crc32(QByteArray::fromRawData(typed, qsizetype(4 + length)));
        qToBigEndian(crc, data + at + 8 + length);
        at += 12 + length;
    }
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    const std::size_t signature = pngbytes::Signature.size();
    for (std::size_t at = 0; at + signature <= size; ++at) {
        if (std::memcmp(data + at, pngbytes::Signature.constData(), signature) == 0)
            fixChecksums(data, size, at);
    }
    return size;
}
