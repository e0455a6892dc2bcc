#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace korax::server {

// A request as the routes see it: the method, the path and the query decoded strictly.
struct Request {
    QByteArray method; // GET or HEAD
    QString path;
    QHash<QString, QString> query;
    QByteArray ifNoneMatch;
};

// An answer, ready to be sent as often as it is asked for.
struct Reply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray etag;            // quoted, or empty
    bool inlineStyles = false;  // the classic report brings its style sheet inline
    QByteArray attachmentName;  // sent as a download under this name
    QByteArray allow;           // for 405
    bool eventStream = false;   // /api/events: the HTTP layer streams the states
};

} // namespace korax::server
