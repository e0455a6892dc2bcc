#include "base/message_text.h"

namespace korax::base {

namespace {

constexpr qsizetype kHead = 60; // where a file's folder starts
constexpr qsizetype kTail = 40; // where its name ends

} // namespace

QString forMessage(QStringView text) {
    QString out = text.size() > kHead + kTail + 20
                      ? text.left(kHead).toString() + u'…' + text.right(kTail).toString()
                      : text.toString();
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    return out;
}

} // namespace korax::base
