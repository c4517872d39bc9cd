#pragma once
// A small GIF89a writer for looping animations: frames of up to 256 colours
// (the first palette entry transparent), LZW-compressed.
#include <QByteArray>
#include <QImage>
#include <QVector>

// Quantises the frames (ARGB) to the palette (entry 0 stays transparent:
// pixels with alpha below 128) and writes a looping GIF; `delayCs` is the
// time per frame in 1/100 s.
QByteArray WriteAnimatedGif(const QVector<QImage>& frames, const QVector<QRgb>& palette, int delayCs);
