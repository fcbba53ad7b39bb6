/*
 * Turns a file's bytes into UTF-8 text according to its leading mark, and edited text back into
 * bytes of the same kind. The constructor picks the kind and tests whether the text converts back
 * to the very same file; fileBytes() relies on that result and refuses a UTF-16 file that failed.
 * A file without a mark passes through unchanged both ways, its encoding unchecked.
 */
#include "platform/files/ProfileEncoding.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

namespace {

constexpr std::string_view littleEndianMark = "\xFF\xFE";
constexpr std::string_view bigEndianMark = "\xFE\xFF";

QByteArrayView viewOf(std::string_view bytes)
{
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytesOf(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

ProfileEncoding::ProfileEncoding(std::string_view fileBytes)
{
    if (fileBytes.starts_with(littleEndianMark))
        kind_ = Kind::Utf16LittleEndian;
    else if (fileBytes.starts_with(bigEndianMark))
        kind_ = Kind::Utf16BigEndian;
    if (kind_ == Kind::Bytes) {
        text_ = std::string(fileBytes);
        return;
    }
    // The mark is the file's and goes back in front of it; a second one is text.
    const auto encoding = kind_ == Kind::Utf16LittleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(viewOf(fileBytes.substr(2)));
    text_ = bytesOf(text.toUtf8());
    // Through UTF-8 and back, as a save takes it: a lone surrogate or a last odd byte would not come back.
    const QString again = QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size()));
    // FF FE 41 00 decodes to "A" and comes back as the same four bytes, so exact_ is true.
    const std::string back = std::string(fileBytes.substr(0, 2)) + bytesOf(QStringEncoder(encoding).encode(again));
    exact_ = !decoder.hasError() && back == fileBytes;
}

std::optional<std::string> ProfileEncoding::fileBytes(std::string_view text, QString* reason) const
{
    if (kind_ == Kind::Bytes)
        return std::string(text);
    auto refuse = [reason](const QString& why) -> std::optional<std::string> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (!exact_)
        return refuse(QStringLiteral("The file is in UTF-16 with characters that are not: saving would change them"));
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call; ConvertInitialBom keeps a leading U+FEFF as text.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(viewOf(text));
    if (decoder.hasError())
        return refuse(QStringLiteral("The file is in UTF-16, and a value is not text that UTF-16 can hold"));
    const bool little = kind_ == Kind::Utf16LittleEndian;
    QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    // The encoder adds no mark by default, so it is put in front here; empty text gives just the
    // two mark bytes.
    return std::string(little ? littleEndianMark : bigEndianMark) + bytesOf(encoder.encode(decoded));
}

} // namespace platform
