// Page 6 through the real page factory against the real update service:
// list pages of ten, the indicator, the choices the page makes by itself,
// the update-list query and the question about maps that are already new.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/page_table.h"
#include "app/strings.h"
#include "page_harness.h"
#include "pages/CModelListDlg.h"
#include "support/named_case.h"
#include "support/scoped_environment.h"
#include "support/test_folder.h"
#include "support/test_keys.h"
#include "working_pages_support.h"

namespace {

// Every model in the scene lists these three files in this order. The tests expect a URI and a
// hash for all three, but only the first part and the program among SrcFileNames.
constexpr const char* kFirstPart = "TRV5MAPDATA24xx03.part1.rar";
constexpr const char* kSecondPart = "TRV5MAPDATA24xx03.part2.rar";
constexpr const char* kProgram = "NaviProgram.rar";

// Names the models M0, M1, … with ids counting up from 100; for example Models(3) gives M0/100,
// M1/101 and M2/102.
std::vector<CatalogModelEntry> Models(int count) {
    std::vector<CatalogModelEntry> models;
    for (int i = 0; i < count; ++i) {
        models.push_back({"M" + std::to_string(i), 100 + i});
    }
    return models;
}

// A catalog whose every model has the same three files, and a state as the
// card page leaves it for that catalog.
struct ModelScene {
    // Serves one product that holds all the models and the three files. It fills the state from
    // the same Models call, so each ModelList entry matches a catalog model by name and id.
    // CardMapDate 2401 lies below the update's maps, which the latest-maps rows place at 2403, so
    // by default the page asks nothing about dates.
    explicit ModelScene(int modelCount, const std::string& productId = kProduct)
        : catalog({CatalogProductEntry{productId,
                                       1,
                                       "豐田",
                                       1,
                                       Models(modelCount),
                                       {kFirstPart, kSecondPart, kProgram}}},
                  {{kFirstPart, RarLikeBody(1000, 1)},
                   {kSecondPart, RarLikeBody(500, 2)},
                   {kProgram, RarLikeBody(300, 3)}}) {
        t.state.ProductId = productId;
        t.state.ModelCode = kVersion;
        t.state.CardMapDate = 2401;
        for (const CatalogModelEntry& model : Models(modelCount)) {
            t.state.ModelList.push_back(tagModel{"豐田", 1, model.name, model.id});
        }
    }

    ServedCatalog catalog;
    PageUnderTest t;
};

// What one list page shows.
struct ListPageView {
    std::vector<std::string> labels;  // of the visible radio buttons, in order
    std::string indicator;            // "" when hidden
    bool up = false;
    bool down = false;

    // The defaulted comparison covers all four fields, so a test can compare whole list pages, and
    // sequences of them, with EXPECT_EQ.
    bool operator==(const ListPageView&) const = default;
};

// Lets gtest print a mismatched view as its labels, indicator and active arrows.
std::ostream& operator<<(std::ostream& out, const ListPageView& view) {
    out << "{";
    for (const std::string& label : view.labels) {
        out << label << ";";
    }
    return out << " indicator " << view.indicator << (view.up ? " up" : "")
               << (view.down ? " down" : "") << "}";
}

// Reads one list page as the user sees it. Ids 700 to 709 are the ten radio buttons, and absent or
// hidden ones are skipped, so a last page with five entries yields five labels. An arrow counts
// only when it is both visible and enabled, which is what ends the walking loops in the paging
// test.
ListPageView Look(const CKioskDialog& page) {
    ListPageView view;
    for (int id = 700; id < 710; ++id) {
        const auto* button = page.ControlAs<QRadioButton>(id);
        if (button != nullptr && button->isVisible()) {
            view.labels.push_back(Utf8(button->text()));
        }
    }
    const QWidget* indicator = page.Control(CModelListDlg::kListPageIndicator);
    if (indicator->isVisible()) {
        view.indicator = ControlText(page, CModelListDlg::kListPageIndicator);
    }
    const QWidget* up = page.Control(CModelListDlg::kPreviousListPage);
    const QWidget* down = page.Control(CModelListDlg::kNextListPage);
    view.up = up->isVisible() && up->isEnabled();
    view.down = down->isVisible() && down->isEnabled();
    return view;
}

// The button texts expected for models from to to-1; Labels(10, 12) gives the entries for M10 and
// M11.
std::vector<std::string> Labels(int from, int to) {
    std::vector<std::string> labels;
    for (int i = from; i < to; ++i) {
        labels.push_back("【豐田 】 M" + std::to_string(i));
    }
    return labels;
}

struct PagingRow : NamedCase {
    int models;
    std::vector<ListPageView> pages;  // as ▼ leads through them
};

class ModelListPaging : public testing::TestWithParam<PagingRow> {};

// Walks forward with ▼ until the down arrow is off, then back with ▲ until the up arrow is off,
// and leaves with Back. After each ▲ press backUp records the page reached. For three list pages
// it holds pages 2 and 1 (indexes 1 and 0), which the check below matches as row.pages[3 - 2 - i]
// for i = 0 and 1.
TEST_P(ModelListPaging, ShowsTenAListPageWithItsIndicator) {
    const PagingRow& row = GetParam();
    ModelScene scene(row.models);
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    scene.t.Build(6);
    std::vector<ListPageView> seen;
    std::vector<ListPageView> backUp;
    const uint32_t result = RunPage(*scene.t.page, [&](CKioskDialog& page) {
        seen.push_back(Look(page));
        while (Look(page).down) {
            Press(page, CModelListDlg::kNextListPage);
            seen.push_back(Look(page));
        }
        while (Look(page).up) {
            Press(page, CModelListDlg::kPreviousListPage);
            backUp.push_back(Look(page));
        }
        Press(page, kControlSecond);
    });
    EXPECT_EQ(result, ResultOf(PageEnd::ModelListBack));
    EXPECT_EQ(seen, row.pages);
    // ▲ leads back through the same pages.
    ASSERT_EQ(backUp.size() + 1, row.pages.size());
    for (size_t i = 0; i < backUp.size(); ++i) {
        EXPECT_EQ(backUp[i], row.pages[row.pages.size() - 2 - i]);
    }
    // Paging alone never raises a message box.
    EXPECT_TRUE(scene.t.boxes.texts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ModelListPaging,
    testing::Values(
        PagingRow{"TwoModelsOnOneListPage", 2, {{Labels(0, 2), "", false, false}}},
        // Ten entries make two list pages, the second one empty.
        PagingRow{"TenModels", 10, {{Labels(0, 10), "1/2", false, true}, {{}, "2/2", true, false}}},
        PagingRow{"ElevenModels",
                  11,
                  {{Labels(0, 10), "1/2", false, true}, {Labels(10, 11), "2/2", true, false}}},
        PagingRow{"TwentyFiveModels",
                  25,
                  {{Labels(0, 10), "1/3", false, true},
                   {Labels(10, 20), "2/3", true, true},
                   {Labels(20, 25), "3/3", true, false}}}),
    CaseName());

// On the second list page the third button (id 702) stands for M12, that is 10 + 2, so the chosen
// entry is counted across list pages. UpdateVersionText then names that model.
TEST(ModelListPage, TheEntryChosenOnALaterListPageIsAskedFor) {
    ModelScene scene(25);
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    scene.t.Build(6);
    const uint32_t result = RunPage(*scene.t.page, [&](CKioskDialog& page) {
        Press(page, CModelListDlg::kNextListPage);
        auto* third = page.ControlAs<QRadioButton>(702);
        ASSERT_NE(third, nullptr);
        ClickRadio(*third);
        Press(page, kControlOk);
    });
    EXPECT_EQ(result, ResultOf(PageEnd::ModelListNext));
    const UpdateServiceProcess& service = scene.catalog.service();
    // URIs come from the running service and hashes from the bodies it serves, both in the
    // catalog's file order.
    EXPECT_EQ(scene.t.state.UpdateFileUris,
              (TextList{service.FileUrl(kFirstPart), service.FileUrl(kSecondPart),
                        service.FileUrl(kProgram)}));
    EXPECT_EQ(scene.t.state.UpdateFileHashes,
              (TextList{Sha1Text(scene.catalog.files().at(kFirstPart)),
                        Sha1Text(scene.catalog.files().at(kSecondPart)),
                        Sha1Text(scene.catalog.files().at(kProgram))}));
    // The second part gets a URI and a hash but no source file name.
    EXPECT_EQ(scene.t.state.SrcFileNames, (TextList{kFirstPart, kProgram}));
    EXPECT_EQ(scene.t.state.UpdateVersionText, "【豐田】- M12");
    EXPECT_TRUE(scene.t.boxes.texts().empty());
}

struct AutoRow : NamedCase {
    int models;
    const char* productId;
    const char* naviSubFolder;
    std::string expectedVersionText;
};

class ModelListChoosesItself : public testing::TestWithParam<AutoRow> {};

// The act does nothing, so the page must end on its own with ModelListNext. The rows show through
// UpdateVersionText which model it took.
TEST_P(ModelListChoosesItself, MovesOnWithoutTheUser) {
    const AutoRow& row = GetParam();
    ModelScene scene(row.models, row.productId);
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    scene.t.state.NaviSubFolder = row.naviSubFolder;
    scene.t.Build(6);
    const uint32_t result = RunPage(*scene.t.page, [](CKioskDialog&) {});
    EXPECT_EQ(result, ResultOf(PageEnd::ModelListNext));
    EXPECT_EQ(scene.t.state.UpdateVersionText, row.expectedVersionText);
    EXPECT_EQ(scene.t.state.SrcFileNames, (TextList{kFirstPart, kProgram}));
    EXPECT_TRUE(scene.t.boxes.texts().empty());
}

// With one model, that model is taken. For the product with three models the choice turns on
// NaviSubFolder: the path ending in NAVI gives M1, the shorter path gives M0.
INSTANTIATE_TEST_SUITE_P(Pages, ModelListChoosesItself,
                         testing::Values(AutoRow{"SingleEntry", 1, "QVSINGLE", "", "【豐田】- M0"},
                                         AutoRow{"Kltru27WithNaviFolderTakesTheSecond", 3,
                                                 "KLTRU27", "\\KT_Way\\NAVI", "【豐田】- M1"},
                                         AutoRow{"Kltru27OtherwiseTakesTheFirst", 3, "KLTRU27",
                                                 "\\KT_Way", "【豐田】- M0"}),
                         CaseName());

struct LatestRow : NamedCase {
    int cardMapDate;
    int answer;  // 0: no question expected
    uint32_t expected;
};

class ModelListLatestMaps : public testing::TestWithParam<LatestRow> {};

// With a card date of 2401, below the update's maps, the page goes on without asking. With 2403,
// equal to them, it asks with a question icon and Yes and No buttons: Yes ends the wizard as
// ModelListAlreadyLatest, and No goes on.
TEST_P(ModelListLatestMaps, AsksWhetherToLeave) {
    const LatestRow& row = GetParam();
    ModelScene scene(2);
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    scene.t.state.CardMapDate = row.cardMapDate;
    if (row.answer != 0) {
        scene.t.boxes.Answer(row.answer);
    }
    scene.t.rect = SharedRect{1, 2, 3, 4};
    scene.t.Build(6);
    const uint32_t result =
        RunPage(*scene.t.page, [](CKioskDialog& page) { Press(page, kControlOk); });
    EXPECT_EQ(result, row.expected);
    const std::vector<std::string> asked =
        row.answer == 0
            ? std::vector<std::string>{}
            : std::vector<std::string>{"您的圖資已經是最新版本，目前無須更新，是否離開更新精靈?"};
    EXPECT_EQ(scene.t.boxes.texts(), asked);
    if (!asked.empty()) {
        EXPECT_EQ(scene.t.boxes.boxes()[0].icon, BoxIcon::Question);
        EXPECT_EQ(scene.t.boxes.boxes()[0].buttons, BoxButtons::YesNo);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ModelListLatestMaps,
                         testing::Values(LatestRow{"OlderMapsAreNotAsked", 2401, 0,
                                                   ResultOf(PageEnd::ModelListNext)},
                                         LatestRow{"SameMapsYesEndsTheWizard", 2403, kAnswerYes,
                                                   ResultOf(PageEnd::ModelListAlreadyLatest)},
                                         LatestRow{"SameMapsNoGoesOn", 2403, kAnswerNo,
                                                   ResultOf(PageEnd::ModelListNext)}),
                         CaseName());

// The operator<< below prints only the name, for gtest's parameter output.
struct OlderMapsRow {
    const char* name;
    int answer;
    bool stays;  // the page stays with nothing chosen; otherwise it goes on to 7
};

std::ostream& operator<<(std::ostream& out, const OlderMapsRow& row) {
    return out << row.name;
}

class ModelListOlderMaps : public testing::TestWithParam<OlderMapsRow> {};

// The update's maps (2403) are older than the card's (2407): the driver is
// asked with both dates, No being the default, and No keeps the card.
TEST_P(ModelListOlderMaps, AsksBeforeTakingOlderMaps) {
    const OlderMapsRow& row = GetParam();
    ModelScene scene(2);
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    scene.t.state.CardMapDate = 2407;
    scene.t.boxes.Answer(row.answer);
    scene.t.Build(6);
    bool stayed = false;
    // If OK leaves the page open, Back ends it with MakeResult(4, kControlOk); going on gives
    // MakeResult(7, kControlOk).
    const uint32_t result = RunPage(*scene.t.page, [&](CKioskDialog& page) {
        Press(page, kControlOk);
        stayed = !page.Ended();
        if (stayed) {
            Press(page, kControlSecond);
        }
    });
    EXPECT_EQ(stayed, row.stays);
    EXPECT_EQ(result, row.stays ? MakeResult(4, kControlOk) : MakeResult(7, kControlOk));
    ASSERT_EQ(scene.t.boxes.boxes().size(), 1u);
    const ScriptedMessageBoxes::Box box = scene.t.boxes.boxes()[0];
    // The box names both dates as year and month: 2403 shows as 2024 and 03, and 2407 as 2024 and
    // 07.
    EXPECT_NE(box.text.find("（2024年03月版）比記憶卡上的圖資（2024年07月版）舊"),
              std::string::npos)
        << box.text;
    EXPECT_EQ(box.buttons, BoxButtons::YesNoDefaultNo);
    // No leaves UpdateFileUris empty and Yes fills them, so the list is written only once the
    // older maps are accepted.
    EXPECT_EQ(scene.t.state.UpdateFileUris.empty(), row.stays);
}

INSTANTIATE_TEST_SUITE_P(Pages, ModelListOlderMaps,
                         testing::Values(OlderMapsRow{"NoKeepsTheCard", kAnswerNo, true},
                                         OlderMapsRow{"YesTakesTheOlderMaps", kAnswerYes, false}),
                         CaseName());

TEST(ModelListPage, ServiceUnreachableKeepsThePageOpenAfterABox) {
    ModelScene scene(2);
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    // Stopping the service before the page is built makes the update-list query on OK fail. The
    // page shows one Stop box, answered with OK, and stays open until Back.
    scene.catalog.Stop();
    scene.t.boxes.Answer(kAnswerOk);
    scene.t.Build(6);
    bool stayed = false;
    const uint32_t result = RunPage(*scene.t.page, [&](CKioskDialog& page) {
        Press(page, kControlOk);
        stayed = !page.Ended();
        Press(page, kControlSecond);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, ResultOf(PageEnd::ModelListBack));
    ASSERT_EQ(scene.t.boxes.boxes().size(), 1u);
    EXPECT_EQ(scene.t.boxes.boxes()[0].icon, BoxIcon::Stop);
    EXPECT_TRUE(scene.t.state.UpdateFileUris.empty());
}

TEST(ModelListPage, AListSignedByAnUntrustedKeyIsRefusedInABox) {
    ModelScene scene(2);
    ASSERT_TRUE(scene.catalog.running()) << scene.catalog.startError();
    TestFolder keys;
    // The service signs with the test run's key; the wizard trusts another.
    const TestSigningKey key = MakeTestSigningKey(keys.path(), "signing-key");
    // The variable holds only while signingKey lives, so the page built below trusts the freshly
    // made key and not the service's.
    ScopedEnvironment signingKey("QUORVA_SIGNING_KEY", key.publicKey);
    scene.t.boxes.Answer(kAnswerOk);
    scene.t.Build(6);
    bool stayed = false;
    const uint32_t result = RunPage(*scene.t.page, [&](CKioskDialog& page) {
        Press(page, kControlOk);
        stayed = !page.Ended();
        Press(page, kControlSecond);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, ResultOf(PageEnd::ModelListBack));
    ASSERT_EQ(scene.t.boxes.boxes().size(), 1u);
    // The refusal is a single Stop box and leaves UpdateFileUris empty, as with an unreachable
    // service.
    EXPECT_NE(scene.t.boxes.boxes()[0].text.find("更新清單以不受信任的金鑰"), std::string::npos)
        << scene.t.boxes.boxes()[0].text;
    EXPECT_EQ(scene.t.boxes.boxes()[0].icon, BoxIcon::Stop);
    EXPECT_TRUE(scene.t.state.UpdateFileUris.empty());
}

// With no ModelList in the state, OK is disabled, the first radio button is never created, and
// only Back ends the page.
TEST(ModelListPage, WithoutModelsOnlyBackLeadsOn) {
    PageUnderTest t;
    t.Build(6);
    const uint32_t result = RunPage(*t.page, [](CKioskDialog& page) {
        EXPECT_FALSE(page.Button(kControlOk)->isEnabled());
        EXPECT_EQ(page.Control(700), nullptr);
        Press(page, kControlSecond);
    });
    EXPECT_EQ(result, ResultOf(PageEnd::ModelListBack));
}

}  // namespace
