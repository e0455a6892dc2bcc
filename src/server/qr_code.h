#pragma once

#include "web/pages.h"

namespace korax::server {

// The QR code of a text (error correction M), by libqrencode; empty when it cannot be made.
web::QrCode qrCode(const QString& text);

} // namespace korax::server
