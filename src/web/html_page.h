#pragma once

#include "base/value.h"
#include "web/links.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace korax::web {

// Text from the database for an HTML text node or a double-quoted attribute.
QString esc(QStringView text);
// A database value as a page shows it, escaped: a text as it is, a number or a date in the
// pages' form (text::pageValue), Null as nothing.
QString plainText(const base::Value& v);

// A whole German page: head with the compiled-in style sheet, script and icon, the navigation,
// the body's main part (HTML already escaped) and the footer with the link to "Teilen".
// Its links as `links` makes them: the server's addresses by default.
QByteArray page(QStringView title, QStringView mainClass, const QString& mainHtml,
                const Links& links = Links::server());

// A page that says what went wrong (404, 503); one that reloads itself after so many seconds
// (a file that is away for a moment: the page comes back by itself).
QByteArray errorPage(QStringView title, QStringView message, int reloadSeconds = 0);

} // namespace korax::web
