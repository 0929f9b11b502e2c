// A card whose last update was interrupted (half deleted: no maps, no
// product id left) is still identified on the card page from the mark the
// update left, and the driver is told the last update did not complete.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/page_table.h"
#include "app/strings.h"
#include "install/update_journal.h"
#include "service/version_query.h"
#include "support/scoped_drive.h"
#include "support/scoped_environment.h"
#include "support/scripted_boxes.h"
#include "support/test_folder.h"
#include "support/update_service.h"

namespace {

const char* kCatalog = R"({
  "products": {
    "VLMRE002": {
      "versions": ["TRV5"],
      "brands": [{"name": "豐田", "id": 1, "models": [{"name": "Altis", "id": 11}]}],
      "updates": [{"brand_id": 1, "model_id": 11, "version": "TRV5", "files": ["NaviProgram.rar"]}]
    }
  }
})";

TEST(InterruptedCardQuery, IdentifiesAHalfDeletedCardFromTheUpdatesMark) {
    TestFolder catalog;
    catalog.WriteFile("catalog.json", kCatalog);
    catalog.WriteFile("NaviProgram.rar", "Rar!\x1a\x07program");
    UpdateServiceProcess service(catalog.path());
    ASSERT_TRUE(service.running()) << service.startError();
    ScopedEnvironment base("QUORVA_SERVICE_BASE", service.baseUrl());
    TestFolder card;
    // The delete got as far as the maps and the product id.
    card.WriteFile("KT_Way/Save/QVAPOI17.dat", "factory");
    card.WriteFile("Music/drive.mp3", "music");
    UpdateJournalRecord record;
    record.id = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    record.naviFolder = "\\KT_Way";
    record.productId = "VLMRE002";
    record.modelCode = "TRV5";
    record.cardMapDate = 2301;
    card.WriteFile(kUpdateMarkerName, RecordText(record));
    ScopedDrive drive('E', card.path());
    WizardState state;
    state.DriveRoot = "E:";
    state.ToolVersion = LoadString(IDS_TOOL_VERSION);
    ScriptedMessageBoxes boxes;
    boxes.Answer(kAnswerOk);
    CardPageMembers page;

    EXPECT_EQ(QueryVersionInfo(state, boxes, page), QueryOutcome::Succeeded);

    EXPECT_EQ(state.ProductId, "VLMRE002");
    EXPECT_EQ(state.ModelCode, "TRV5");
    EXPECT_EQ(state.CardMapDate, 2301);
    EXPECT_EQ(state.NaviFolder, "\\KT_Way");
    EXPECT_EQ(state.NaviSubFolder, "\\KT_Way");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.rfind("上次更新這張記憶卡時，更新沒有完成", 0), 0u)
        << boxes.boxes()[0].text;
}

}  // namespace
