// A second instance asks the first to restore its window.
#include "core/SingleInstance.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(SingleInstance, SecondAsksFirstToRestore)
{
    core::SingleInstance first(QStringLiteral("TesmarkTest"));
    ASSERT_FALSE(first.anotherRunning());
    QSignalSpy restored(&first, &core::SingleInstance::restoreRequested);
    core::SingleInstance second(QStringLiteral("TesmarkTest"));
    EXPECT_TRUE(second.anotherRunning());
    EXPECT_TRUE(restored.wait(2000));
    EXPECT_EQ(restored.count(), 1);
}
