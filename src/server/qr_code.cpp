/*
 * Encodes a text with libqrencode and copies the symbol into one byte per module, width times
 * width of them, before the library's own memory is freed.
 */
#include "server/qr_code.h"

#include <qrencode.h>

namespace korax::server {

web::QrCode qrCode(const QString& text) {
    web::QrCode out;
    const QByteArray utf8 = text.toUtf8();
    QRcode* code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return out;
    out.size = code->width;
    out.modules.resize(qsizetype(code->width) * code->width);
    for (int i = 0; i < code->width * code->width; ++i)
        out.modules[i] = char(code->data[i] & 1); // bit 0: dark
    QRcode_free(code);
    return out;
}

} // namespace korax::server
