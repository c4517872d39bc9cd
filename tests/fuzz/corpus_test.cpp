// Replays every input kept in tests/fuzz/corpus/<target>/ (seeds, and what
// the fuzzer found) through its target: none may crash or break a rule.
#include "targets.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(FuzzCorpus, EveryKeptInputRunsCleanly)
{
    for (const sds::fuzz::Target& t : sds::fuzz::kTargets) {
        const QDir dir(sds::test::FixturePath(QStringLiteral("../fuzz/corpus/") + QString::fromLatin1(t.name)));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        EXPECT_FALSE(files.isEmpty()) << t.name;
        for (const QString& f : files) {
            SCOPED_TRACE(std::string(t.name) + "/" + f.toStdString());
            QFile in(dir.filePath(f));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QByteArray bytes = in.readAll();
            EXPECT_EQ(t.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0);
        }
    }
}
