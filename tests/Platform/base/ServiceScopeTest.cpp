#include "HelpService.h"
#include "MessageService.h"
#include "RecordingHelpService.h"
#include "RecordingMessageService.h"
#include "RecordingUrlOpener.h"
#include "UrlOpener.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace nb;

namespace {

// The same scope rules hold for every seam; each test runs them through all three.
struct MessageSeam {
    using Fake = RecordingMessageService;
    using Scope = ScopedMessageService;
    static bool inForce(const Fake* f) { return &MessageService::instance() == f; }
    static bool headless() { return dynamic_cast<HeadlessMessageService*>(&MessageService::instance()) != nullptr; }
};
struct HelpSeam {
    using Fake = RecordingHelpService;
    using Scope = ScopedHelpService;
    static bool inForce(const Fake* f) { return &HelpService::instance() == f; }
    static bool headless() { return dynamic_cast<HeadlessHelpService*>(&HelpService::instance()) != nullptr; }
};
struct UrlSeam {
    using Fake = RecordingUrlOpener;
    using Scope = ScopedUrlOpener;
    static bool inForce(const Fake* f) { return &UrlOpener::instance() == f; }
    static bool headless() { return dynamic_cast<HeadlessUrlOpener*>(&UrlOpener::instance()) != nullptr; }
};

template <class Seam>
class ServiceScope : public testing::Test {};
using Seams = testing::Types<MessageSeam, HelpSeam, UrlSeam>;
TYPED_TEST_SUITE(ServiceScope, Seams);

} // namespace

TYPED_TEST(ServiceScope, AnEndingScopeGivesBackTheServiceBeforeIt)
{
    using Seam = TypeParam;
    typename Seam::Fake outer, inner;
    EXPECT_TRUE(Seam::headless());
    {
        typename Seam::Scope outerScope(&outer);
        EXPECT_TRUE(Seam::inForce(&outer));
        {
            typename Seam::Scope innerScope(&inner);
            EXPECT_TRUE(Seam::inForce(&inner));
            {
                // nullptr puts the headless fallback in force for its time only.
                typename Seam::Scope none(nullptr);
                EXPECT_TRUE(Seam::headless());
            }
            EXPECT_TRUE(Seam::inForce(&inner));
        }
        EXPECT_TRUE(Seam::inForce(&outer));
    }
    EXPECT_TRUE(Seam::headless());
}

TYPED_TEST(ServiceScope, ScopesEndingOutOfOrderNeverLeaveAnEndedService)
{
    using Seam = TypeParam;
    typename Seam::Fake first, second, third;
    auto a = std::make_unique<typename Seam::Scope>(&first);
    auto b = std::make_unique<typename Seam::Scope>(&second);
    auto c = std::make_unique<typename Seam::Scope>(&third);
    b.reset(); // the middle one ends first: the newest stays in force
    EXPECT_TRUE(Seam::inForce(&third));
    c.reset(); // then the newest: back to the oldest, not to the ended middle one
    EXPECT_TRUE(Seam::inForce(&first));
    a.reset();
    EXPECT_TRUE(Seam::headless());
}

TEST(ServiceScope, HeadlessFallbacksAnswerWithoutAskingAnybody)
{
    EXPECT_EQ(MessageService::instance().messageBox("x", "y", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_FALSE(HelpService::instance().showContext(nullptr, "/x/Error.hlp", 5));
    EXPECT_FALSE(UrlOpener::instance().openUrl(QUrl(QStringLiteral("https://example.org"))));
}

TEST(ServiceScope, TheServiceInForceGetsTheCallsWithTheirArguments)
{
    RecordingMessageService boxes;
    RecordingHelpService help;
    ScopedMessageService boxScope(&boxes);
    ScopedHelpService helpScope(&help);
    boxes.queueAnswer(IDNO);
    EXPECT_EQ(MessageService::instance().messageBox("Verbinden?", "Main", MB_YESNO, 61703), IDNO);
    EXPECT_EQ(MessageService::instance().messageBox("Fehler", "Main", MB_OK | MB_ICONERROR), IDOK);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].helpContext, 61703u);
    EXPECT_EQ(boxes.boxes()[1].helpContext, 0u);
    help.setResult(false);
    EXPECT_FALSE(HelpService::instance().showContext(nullptr, "/plant/Error.hlp", 7));
    ASSERT_EQ(help.requests().size(), 1u);
    EXPECT_EQ(help.requests()[0].contextId, 7u);
}

TEST(ServiceScope, TheProgramHelpFileIsKeptForTheBoxes)
{
    const QString before = HelpService::programHelpFile();
    HelpService::setProgramHelpFile(QStringLiteral("/opt/plant/help/main.html"));
    EXPECT_EQ(HelpService::programHelpFile(), QStringLiteral("/opt/plant/help/main.html"));
    HelpService::setProgramHelpFile(before);
}
