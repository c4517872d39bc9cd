// WriteEx: the workbook as an Excel 97-2003 file (BIFF8 records in a
// compound document). Every sheet with its texts and numbers (a formula as
// its value), number formats, bold, solid fills, borders, alignment, word
// wrap, protection flags, merged ranges, column widths, row heights, hidden
// rows and columns. Written through a temporary file and a rename.
#include "workbook/workbook.h"

#include <QHash>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace sds {

namespace {

// ---------------------------------------------------------------- bytes

class Bytes {
public:
    void u8(uint8_t v) { b_.append(char(v)); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v & 0xFF));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v & 0xFFFF));
        u16(uint16_t(v >> 16));
    }
    void f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u32(uint32_t(bits & 0xFFFFFFFF));
        u32(uint32_t(bits >> 32));
    }
    void utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
    }
    void raw(const QByteArray& a) { b_.append(a); }
    int size() const { return int(b_.size()); }
    const QByteArray& data() const { return b_; }
    QByteArray& data() { return b_; }

private:
    QByteArray b_;
};

constexpr int kMaxRecordData = 8224;

// A stream of BIFF records.
class Biff {
public:
    void record(uint16_t type, const Bytes& body)
    {
        const QByteArray& d = body.data();
        int at = 0;
        bool first = true;
        do {
            const int n = std::min(int(d.size()) - at, kMaxRecordData);
            out_.u16(first ? type : 0x003C); // CONTINUE
            out_.u16(uint16_t(n));
            out_.raw(d.mid(at, n));
            at += n;
            first = false;
        } while (at < d.size());
    }
    // A record whose CONTINUE parts were cut by the caller.
    void records(uint16_t type, const QVector<Bytes>& parts)
    {
        for (int i = 0; i < parts.size(); ++i) {
            out_.u16(i == 0 ? type : 0x003C);
            out_.u16(uint16_t(parts[i].size()));
            out_.raw(parts[i].data());
        }
    }
    int pos() const { return out_.size(); }
    Bytes& out() { return out_; }

private:
    Bytes out_;
};

// ---------------------------------------------------------------- palette

// The 56 colours of the default palette (indices 8 to 63), as 0xRRGGBB.
const uint32_t kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

class Palette {
public:
    Palette() { std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), colors_.begin()); }

    // The colour index (8..63) of a 0x00BBGGRR colour: its slot (which then
    // keeps its colour), else the last slot still free takes it, else the
    // nearest colour when all 56 are in use.
    uint16_t index(BgrColor bgr)
    {
        const uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
        for (int i = 0; i < 56; ++i)
            if (colors_[i] == rgb) {
                taken_[i] = true;
                return uint16_t(i + 8);
            }
        for (int i = 55; i >= 0; --i)
            if (!taken_[i]) {
                taken_[i] = true;
                colors_[i] = rgb;
                return uint16_t(i + 8);
            }
        int best = 0;
        long bestD = LONG_MAX;
        for (int i = 0; i < 56; ++i) {
            long d = 0;
            for (int sh : {0, 8, 16}) {
                const long a = long((colors_[i] >> sh) & 0xFF), b = long((rgb >> sh) & 0xFF);
                d += (a - b) * (a - b);
            }
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return uint16_t(best + 8);
    }
    const std::array<uint32_t, 56>& colors() const { return colors_; }

private:
    std::array<uint32_t, 56> colors_{};
    std::array<bool, 56> taken_{};
};

// ---------------------------------------------------------------- formats

// Number formats Excel knows by index.
int builtinFormatIndex(const QString& code)
{
    static const QHash<QString, int> k{
        {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1},    {QStringLiteral("0.00"), 2},
        {QStringLiteral("#,##0"), 3},   {QStringLiteral("#,##0.00"), 4}, {QStringLiteral("0%"), 9},
        {QStringLiteral("0.00%"), 10},  {QStringLiteral("@"), 49},
    };
    return k.value(code, -1);
}

struct XfKey {
    int font;
    int format;
    CellFormat f;
    bool operator==(const XfKey& o) const { return font == o.font && format == o.format && f == o.f; }
};
size_t qHash(const XfKey& k, size_t seed = 0) { return qHashMulti(seed, k.font, k.format, sds::qHash(k.f)); }

uint8_t errorCode(const QString& name)
{
    if (name == QLatin1String("#NULL!")) return 0x00;
    if (name == QLatin1String("#DIV/0!")) return 0x07;
    if (name == QLatin1String("#REF!")) return 0x17;
    if (name == QLatin1String("#NAME?")) return 0x1D;
    if (name == QLatin1String("#NUM!")) return 0x24;
    if (name == QLatin1String("#N/A")) return 0x2A;
    return 0x0F; // #VALUE!
}

Bytes bof(uint16_t dt)
{
    Bytes b;
    b.u16(0x0600);
    b.u16(dt);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);
    return b;
}

// An XLUnicodeString with a 16-bit length (fHighByte set).
void unicodeString16(Bytes& b, const QString& s)
{
    b.u16(uint16_t(s.size()));
    b.u8(0x01);
    b.utf16(s);
}

// The SST record with its CONTINUE parts; a string's characters may run on
// into a CONTINUE part, which then starts with the option byte again.
QVector<Bytes> sstRecords(const QStringList& strings, int total)
{
    QVector<Bytes> parts(1);
    parts[0].u32(uint32_t(total));
    parts[0].u32(uint32_t(strings.size()));
    for (const QString& s : strings) {
        if (kMaxRecordData - parts.last().size() < 5)
            parts.append(Bytes());
        parts.last().u16(uint16_t(s.size()));
        parts.last().u8(0x01);
        int at = 0;
        while (at < s.size()) {
            int room = (kMaxRecordData - parts.last().size()) / 2;
            if (room == 0) {
                parts.append(Bytes());
                parts.last().u8(0x01);
                room = (kMaxRecordData - 1) / 2;
            }
            const int n = std::min(room, int(s.size()) - at);
            parts.last().utf16(s.mid(at, n));
            at += n;
        }
    }
    return parts;
}

// ---------------------------------------------------------------- compound file

constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kNoStream = 0xFFFFFFFF;

QByteArray compoundFile(QByteArray stream)
{
    // Streams below 4096 bytes would belong in the mini stream: pad instead.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    const int streamSize = int(stream.size());
    const int nStream = (streamSize + 511) / 512;
    stream.append(QByteArray(nStream * 512 - streamSize, '\0'));
    const int nDir = 1;
    int nFat = 1;
    while ((nStream + nDir + nFat) > nFat * 128)
        ++nFat;
    if (nFat > 109)
        throw SheetError(QStringLiteral("the workbook is too large for the .xls file"));
    const int dirStart = nStream;
    const int fatStart = nStream + nDir;

    Bytes h;
    h.raw(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.raw(QByteArray(16, '\0'));
    h.u16(0x003E);
    h.u16(0x0003);
    h.u16(0xFFFE);
    h.u16(9);
    h.u16(6);
    h.raw(QByteArray(6, '\0'));
    h.u32(0);     // directory sectors (version 3)
    h.u32(uint32_t(nFat));
    h.u32(uint32_t(dirStart));
    h.u32(0);     // transaction signature
    h.u32(4096);  // mini stream cutoff
    h.u32(kEnd);  // first mini FAT sector
    h.u32(0);
    h.u32(kEnd);  // first DIFAT sector
    h.u32(0);
    for (int i = 0; i < 109; ++i)
        h.u32(i < nFat ? uint32_t(fatStart + i) : kFree);

    Bytes dir;
    auto entry = [&](const QString& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        Bytes e;
        e.utf16(name);
        e.u16(0);
        e.raw(QByteArray(64 - e.size(), '\0'));
        e.u16(uint16_t(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.u8(type);
        e.u8(1); // black
        e.u32(kNoStream);
        e.u32(kNoStream);
        e.u32(child);
        e.raw(QByteArray(16, '\0')); // class id
        e.u32(0);                    // state bits
        e.raw(QByteArray(16, '\0')); // times
        e.u32(start);
        e.u32(size);
        e.u32(0);
        dir.raw(e.data());
    };
    entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(QStringLiteral("Workbook"), 2, kNoStream, 0, uint32_t(streamSize));
    entry(QString(), 0, kNoStream, kFree, 0);
    entry(QString(), 0, kNoStream, kFree, 0);

    Bytes fat;
    for (int i = 0; i < nStream; ++i)
        fat.u32(i + 1 < nStream ? uint32_t(i + 1) : kEnd);
    fat.u32(kEnd); // the directory's one sector
    for (int i = 0; i < nFat; ++i)
        fat.u32(kFatSect);
    while (fat.size() < nFat * 512)
        fat.u32(kFree);

    QByteArray out = h.data();
    out.append(stream);
    out.append(dir.data());
    out.append(fat.data());
    return out;
}

} // namespace

void Workbook::WriteEx(const QString& path, int fileType) const
{
    if (fileType != 11)
        throw SheetError(QStringLiteral("file type %1 cannot be written; 11 (Excel .xls) can").arg(fileType));

    Palette palette;
    // Fonts: 0 regular, 1 bold (2 and 3 fill the places before the skipped 4).
    // Number formats: custom codes from 164 on.
    QHash<QString, int> customFormats;
    QStringList customOrder;
    auto formatIndex = [&](const QString& code) {
        const int b = builtinFormatIndex(code.isEmpty() ? QStringLiteral("General") : code);
        if (b >= 0)
            return b;
        if (!customFormats.contains(code)) {
            customFormats.insert(code, 164 + int(customOrder.size()));
            customOrder << code;
        }
        return customFormats.value(code);
    };
    // Cell formats from 16 on (0..14 style formats, 15 the default cell format).
    QHash<XfKey, int> xfIndex;
    QVector<XfKey> xfs;
    auto xfOf = [&](const CellFormat& f) {
        XfKey k{f.bold ? 1 : 0, formatIndex(f.numberFormat), f};
        auto it = xfIndex.constFind(k);
        if (it != xfIndex.cend())
            return *it;
        const int i = 16 + int(xfs.size());
        xfIndex.insert(k, i);
        xfs << k;
        return i;
    };
    // Shared strings.
    QHash<QString, int> sstIndex;
    QStringList sst;
    int sstTotal = 0;
    auto sstOf = [&](const QString& s) {
        ++sstTotal;
        auto it = sstIndex.constFind(s);
        if (it != sstIndex.cend())
            return *it;
        sstIndex.insert(s, int(sst.size()));
        sst << s;
        return int(sst.size()) - 1;
    };

    // The sheets first, so that formats, colours and strings are known.
    QVector<QByteArray> sheetStreams;
    for (int s = 1; s <= sheets_.size(); ++s) {
        const SheetData& sd = sheets_[s - 1];
        Biff w;
        w.record(0x0809, bof(0x0010));
        {
            Bytes b; // DEFAULTROWHEIGHT
            b.u16(0);
            b.u16(uint16_t(sd.defRowHeight));
            w.record(0x0225, b);
        }
        {
            Bytes b; // DEFCOLWIDTH, in characters
            b.u16(uint16_t(std::max(1, (sd.defColWidth + 128) / 256)));
            w.record(0x0055, b);
        }
        for (int c = 1; c <= sd.maxCol; ++c) {
            const bool own = sd.colWidths.contains(c);
            const bool hidden = sd.hiddenCols.contains(c);
            if (!own && !hidden)
                continue;
            Bytes b; // COLINFO
            b.u16(uint16_t(c - 1));
            b.u16(uint16_t(c - 1));
            b.u16(uint16_t(std::min(sd.colWidths.value(c, sd.defColWidth), 65535)));
            b.u16(15);
            b.u16(hidden ? 0x0001 : 0x0000);
            b.u16(0);
            w.record(0x007D, b);
        }
        {
            Bytes b; // DIMENSIONS
            b.u32(0);
            b.u32(uint32_t(sd.maxRow));
            b.u16(0);
            b.u16(uint16_t(sd.maxCol));
            b.u16(0);
            w.record(0x0200, b);
        }
        for (int r = 1; r <= sd.maxRow; ++r) {
            const bool own = sd.rowHeights.contains(r);
            const bool hidden = sd.hiddenRows.contains(r);
            if (!own && !hidden)
                continue;
            Bytes b; // ROW
            b.u16(uint16_t(r - 1));
            b.u16(0);
            b.u16(uint16_t(sd.maxCol));
            b.u16(uint16_t(sd.rowHeights.value(r, sd.defRowHeight) & 0x7FFF));
            b.u16(0);
            b.u16(0);
            b.u16(uint16_t(0x0100 | (hidden ? 0x0020 : 0) | (own ? 0x0040 : 0)));
            b.u16(15);
            w.record(0x0208, b);
        }
        // Cells by row, then column.
        QVector<quint64> keys = sd.cells.keys().toVector();
        std::sort(keys.begin(), keys.end());
        for (quint64 k : keys) {
            const int r = int(k >> 32), c = int(k & 0xffffffff);
            if (r > sd.maxRow || c > sd.maxCol)
                continue;
            const Cell& cell = sd.cells[k];
            const uint16_t xf = uint16_t(xfOf(formats_[cell.format]));
            Bytes b;
            b.u16(uint16_t(r - 1));
            b.u16(uint16_t(c - 1));
            b.u16(xf);
            const FormulaValue v = cell.kind == CellKind::Formula ? ValueSRC(s, r, c)
                                   : cell.kind == CellKind::Number ? FormulaValue{FormulaValue::Kind::Number, cell.number, {}}
                                   : cell.kind == CellKind::Text   ? FormulaValue{FormulaValue::Kind::Text, 0, cell.text}
                                                                   : FormulaValue{};
            switch (v.kind) {
            case FormulaValue::Kind::Number:
                b.f64(v.number);
                w.record(0x0203, b); // NUMBER
                break;
            case FormulaValue::Kind::Text:
                if (v.text.isEmpty()) {
                    w.record(0x0201, b); // BLANK
                } else {
                    b.u32(uint32_t(sstOf(v.text.left(32767))));
                    w.record(0x00FD, b); // LABELSST
                }
                break;
            case FormulaValue::Kind::Error:
                b.u8(errorCode(v.text));
                b.u8(1);
                w.record(0x0205, b); // BOOLERR
                break;
            case FormulaValue::Kind::Empty:
                w.record(0x0201, b); // BLANK
                break;
            }
        }
        {
            Bytes b; // WINDOW2
            uint16_t grbit = 0x0010 | 0x0020 | 0x0080; // zeros, default header colour, outline symbols
            if (sd.showRowHeading || sd.showColHeading)
                grbit |= 0x0004;
            if (s == current_)
                grbit |= 0x0200 | 0x0400;
            b.u16(grbit);
            b.u16(0);
            b.u16(0);
            b.u32(64);
            b.u16(0);
            b.u16(0);
            b.u32(0);
            w.record(0x023E, b);
        }
        for (int i = 0; i < sd.merges.size(); i += 1026) {
            Bytes b; // MERGEDCELLS
            const int n = std::min(1026, int(sd.merges.size()) - i);
            b.u16(uint16_t(n));
            for (int j = i; j < i + n; ++j) {
                const RangeRef& m = sd.merges[j];
                b.u16(uint16_t(m.row1 - 1));
                b.u16(uint16_t(m.row2 - 1));
                b.u16(uint16_t(m.col1 - 1));
                b.u16(uint16_t(m.col2 - 1));
            }
            w.record(0x00E5, b);
        }
        if (sd.protection) {
            Bytes b; // PROTECT
            b.u16(1);
            w.record(0x0012, b);
        }
        w.record(0x000A, Bytes()); // EOF
        sheetStreams << w.out().data();
    }

    // The workbook globals.
    Biff g;
    g.record(0x0809, bof(0x0005));
    {
        Bytes b; // CODEPAGE: UTF-16
        b.u16(1200);
        g.record(0x0042, b);
    }
    {
        Bytes b; // WINDOW1
        b.u16(0);
        b.u16(0);
        b.u16(0x4000);
        b.u16(0x2000);
        b.u16(0x0038);
        b.u16(uint16_t(current_ - 1));
        b.u16(0);
        b.u16(1);
        b.u16(0x0258);
        g.record(0x003D, b);
    }
    for (int i = 0; i < 4; ++i) {
        Bytes b; // FONT
        b.u16(180); // 9 points
        b.u16(i == 1 ? 0x0001 : 0x0000);
        b.u16(0x7FFF);
        b.u16(i == 1 ? 700 : 400);
        b.u16(0);
        b.u8(0);
        b.u8(0);
        b.u8(0x86); // GB2312
        b.u8(0);
        const QString name = QStringLiteral("宋体");
        b.u8(uint8_t(name.size()));
        b.u8(0x01);
        b.utf16(name);
        g.record(0x0031, b);
    }
    for (const QString& code : customOrder) {
        Bytes b; // FORMAT
        b.u16(uint16_t(customFormats.value(code)));
        unicodeString16(b, code);
        g.record(0x041E, b);
    }
    // XF: 15 style formats, the default cell format, then ours.
    auto xfRecord = [&](bool style, int font, int format, const CellFormat& f) {
        Bytes b;
        b.u16(uint16_t(font));
        b.u16(uint16_t(format));
        uint16_t prot = (f.locked ? 0x0001 : 0) | (f.hidden ? 0x0002 : 0);
        prot |= style ? uint16_t(0x0004 | 0xFFF0) : uint16_t(0x0000); // parent: style 0
        b.u16(prot);
        const int alc = std::clamp(int(f.hAlign) - 1, 0, 5);
        const int alcV = std::clamp(int(f.vAlign) - 1, 0, 2);
        b.u8(uint8_t(alc | (f.wordWrap ? 0x08 : 0) | (alcV << 4)));
        b.u8(uint8_t(f.orientation == 0 ? 0 : 255));
        b.u8(0);
        b.u8(style ? 0x00 : 0xFC); // attributes given here
        auto icv = [&](const Border& e) { return e.isSet() ? palette.index(e.color) : uint16_t(0); };
        const uint32_t line1 = uint32_t(int(f.left.style) & 0xF) | (uint32_t(int(f.right.style) & 0xF) << 4) |
                               (uint32_t(int(f.top.style) & 0xF) << 8) | (uint32_t(int(f.bottom.style) & 0xF) << 12) |
                               (uint32_t(icv(f.left) & 0x7F) << 16) | (uint32_t(icv(f.right) & 0x7F) << 23);
        b.u32(line1);
        const bool solid = f.pattern == kPatternSolid;
        const uint32_t line2 = uint32_t(icv(f.top) & 0x7F) | (uint32_t(icv(f.bottom) & 0x7F) << 7) |
                               (uint32_t(solid ? 1 : 0) << 26);
        b.u32(line2);
        const uint16_t fore = solid ? palette.index(f.patternFg) : uint16_t(64);
        b.u16(uint16_t((fore & 0x7F) | (uint16_t(65) << 7)));
        return b;
    };
    // The palette must know every colour before it is written; XF records
    // come first in the stream but are built here.
    QVector<Bytes> xfRecords;
    const CellFormat plain;
    for (int i = 0; i < 15; ++i)
        xfRecords << xfRecord(true, 0, 0, plain);
    xfRecords << xfRecord(false, 0, 0, plain);
    for (const XfKey& k : xfs)
        xfRecords << xfRecord(false, k.font, k.format, k.f);
    for (const Bytes& b : xfRecords)
        g.record(0x00E0, b);
    {
        Bytes b; // STYLE: "Normal"
        b.u16(0x8000);
        b.u8(0);
        b.u8(0xFF);
        g.record(0x0293, b);
    }
    {
        Bytes b; // PALETTE
        b.u16(56);
        for (uint32_t rgb : palette.colors()) {
            b.u8(uint8_t(rgb >> 16));
            b.u8(uint8_t(rgb >> 8));
            b.u8(uint8_t(rgb));
            b.u8(0);
        }
        g.record(0x0092, b);
    }
    // BOUNDSHEET records carry the sheets' offsets: their size is known first.
    QVector<int> boundsheetAt;
    for (int s = 1; s <= sheets_.size(); ++s) {
        Bytes b;
        b.u32(0); // filled in below
        b.u16(0);
        const QString name = sheets_[s - 1].name.left(31);
        b.u8(uint8_t(name.size()));
        b.u8(0x01);
        b.utf16(name);
        boundsheetAt << g.pos() + 4;
        g.record(0x0085, b);
    }
    g.records(0x00FC, sstRecords(sst, sstTotal));
    g.record(0x000A, Bytes());

    QByteArray stream = g.out().data();
    for (int s = 0; s < sheetStreams.size(); ++s) {
        qToLittleEndian<quint32>(quint32(stream.size()), stream.data() + boundsheetAt[s]);
        stream.append(sheetStreams[s]);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SheetError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    file.write(compoundFile(stream));
    if (!file.commit())
        throw SheetError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace sds
