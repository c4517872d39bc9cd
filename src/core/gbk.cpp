#include "core/gbk.h"

#include <cerrno>
#include <iconv.h>

namespace sds {

namespace {

// Converts the whole input; false on an invalid or unconvertible sequence,
// with the offset of the input byte where conversion stopped.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out, qsizetype* stoppedAt)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return false;
    out.clear();
    QByteArray buf(qMax<qsizetype>(64, in.size() * 2), Qt::Uninitialized);
    char* inp = const_cast<char*>(in.constData());
    size_t inLeft = size_t(in.size());
    char* outp = buf.data();
    size_t outLeft = size_t(buf.size());
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1))
            continue;
        if (errno == E2BIG) {
            const qsizetype done = outp - buf.data();
            buf.resize(buf.size() * 2);
            outp = buf.data() + done;
            outLeft = size_t(buf.size() - done);
            continue;
        }
        ok = false;
        if (stoppedAt)
            *stoppedAt = inp - in.constData();
        break;
    }
    iconv_close(cd);
    if (!ok)
        return false;
    buf.resize(outp - buf.data());
    out = buf;
    return true;
}

} // namespace

bool EncodeGbk(const QString& text, QByteArray& out, int* badIndex)
{
    const QByteArray utf8 = text.toUtf8();
    qsizetype stopped = 0;
    if (convert("GBK", "UTF-8", utf8, out, &stopped))
        return true;
    out.clear();
    if (badIndex)
        *badIndex = int(QString::fromUtf8(utf8.left(stopped)).size());
    return false;
}

bool DecodeGbk(const QByteArray& bytes, QString& out)
{
    QByteArray utf8;
    if (!convert("UTF-8", "GBK", bytes, utf8, nullptr)) {
        out.clear();
        return false;
    }
    out = QString::fromUtf8(utf8);
    return true;
}

} // namespace sds
