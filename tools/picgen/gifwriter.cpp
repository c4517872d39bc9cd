#include "gifwriter.h"

#include <QHash>

namespace {

class BitWriter {
public:
    void write(int code, int width)
    {
        acc_ |= quint32(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_.append(char(acc_ & 0xFF));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }
    QByteArray finish()
    {
        if (bits_ > 0)
            bytes_.append(char(acc_ & 0xFF));
        acc_ = 0;
        bits_ = 0;
        return bytes_;
    }

private:
    QByteArray bytes_;
    quint32 acc_ = 0;
    int bits_ = 0;
};

void le16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

QByteArray lzw(const QVector<quint8>& pixels, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    int codeSize = minCodeSize + 1;
    int maxCode = clear + 1;
    QHash<quint32, int> dict;
    BitWriter w;
    w.write(clear, codeSize);
    int cur = -1;
    for (quint8 px : pixels) {
        if (cur < 0) {
            cur = px;
            continue;
        }
        const quint32 key = (quint32(cur) << 8) | px;
        auto it = dict.constFind(key);
        if (it != dict.constEnd()) {
            cur = it.value();
            continue;
        }
        w.write(cur, codeSize);
        dict.insert(key, ++maxCode);
        if (maxCode >= (1 << codeSize))
            ++codeSize;
        if (maxCode == 4095) {
            w.write(clear, codeSize);
            dict.clear();
            codeSize = minCodeSize + 1;
            maxCode = clear + 1;
        }
        cur = px;
    }
    if (cur >= 0)
        w.write(cur, codeSize);
    w.write(clear, codeSize);
    w.write(clear + 1, minCodeSize + 1);
    return w.finish();
}

int nearest(QRgb c, const QVector<QRgb>& palette)
{
    int best = 1;
    int bestD = INT_MAX;
    for (int i = 1; i < palette.size(); ++i) {
        const int dr = qRed(c) - qRed(palette[i]);
        const int dg = qGreen(c) - qGreen(palette[i]);
        const int db = qBlue(c) - qBlue(palette[i]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

} // namespace

QByteArray WriteAnimatedGif(const QVector<QImage>& frames, const QVector<QRgb>& palette, int delayCs)
{
    int bits = 1;
    while ((1 << bits) < palette.size())
        ++bits;
    bits = qMax(bits, 2);
    const int entries = 1 << bits;
    const int w = frames.first().width();
    const int h = frames.first().height();

    QByteArray out("GIF89a");
    le16(out, w);
    le16(out, h);
    out.append(char(0x80 | ((bits - 1) << 4) | (bits - 1)));
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < entries; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QImage& frame : frames) {
        const QImage img = frame.convertToFormat(QImage::Format_ARGB32);
        QVector<quint8> pixels;
        pixels.reserve(w * h);
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x)
                pixels.push_back(quint8(qAlpha(line[x]) < 128 ? 0 : nearest(line[x], palette)));
        }
        // Graphic control: restore to background, transparent index 0.
        out.append("\x21\xF9\x04", 3);
        out.append(char((2 << 2) | 1));
        le16(out, delayCs);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2C));
        le16(out, 0);
        le16(out, 0);
        le16(out, w);
        le16(out, h);
        out.append(char(0));
        out.append(char(bits));
        const QByteArray data = lzw(pixels, bits);
        for (int i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}
