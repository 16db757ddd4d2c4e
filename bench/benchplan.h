#pragma once
// A work programme for the benchmarks: its plan of sections and topics, and a
// program folder whose database holds its five pages.
#include "Firebird/FbClient.h"
#include "Firebird/FbScript.h"
#include "uDB.h"
#include "uDBPlanElement.h"
#include "uPlanElement.h"
#include "uUnits.h"
#include "uZvKestrin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// Sections × topics, each topic with the given hours.
std::unique_ptr<TPlanElement> makePlan(int sections, int topics, int hours)
{
    auto prog = std::make_unique<TPlanElement>();
    prog->Kind = pekProgramme;
    prog->Level = 1;
    prog->Title = QStringLiteral("Программа");
    for (int s = 0; s < sections; ++s) {
        auto *sec = new TPlanElement;
        sec->Kind = pekSection;
        sec->Level = 2;
        sec->Parent = prog.get();
        sec->Index = s + 1;
        sec->Title = QStringLiteral("Раздел %1").arg(s + 1);
        prog->Children.Add(sec);
        for (int t = 0; t < topics; ++t) {
            auto *top = new TPlanElement;
            top->Kind = pekTopic;
            top->Level = 3;
            top->Parent = sec;
            top->Index = t + 1;
            top->Title = QStringLiteral("Тема %1.%2 с длинным названием урока").arg(s + 1).arg(t + 1);
            top->Description = QStringLiteral("Описание темы");
            top->Hours = hours;
            sec->Children.Add(top);
        }
    }
    return prog;
}

// A program folder with its settings and a database, current while it lives,
// holding programme 1 with the page page(kind) of each kind 1 to 5.
struct ProgrammeDatabase {
    QTemporaryDir dir;
    FbDatabase db;
    TPlanElement programme;
    explicit ProgrammeDatabase(const std::function<QByteArray(int)> &page)
    {
        QFile::copy(QStringLiteral(WP_SOURCE_DIR "/Resources/workprogram.ini"), dir.path() + "/workprogram.ini");
        InitializeUnits(dir.path() + "/workprogram");
        ProgramSettings->SetInt(QStringLiteral("IsFirstStart"), 0);
        QDir().mkpath(dir.path() + "/DB");
        db.DatabaseName = dir.path() + "/DB/DB.fdb";
        FbCreateDatabaseFromScript(db.DatabaseName, QStringLiteral(WP_SCHEMA));
        db.Connect();
        SetDatabase(&db);
        programme.Id = 1;
        programme.Kind = pekProgramme;
        for (int k = 1; k <= 5; ++k) {
            TRVFMemoryStream stream;
            stream.Id = NextId(QStringLiteral("GEN_BODY_ID"));
            stream.Kind = uint8_t(k);
            stream.Data = page(k);
            SavePlanElementRVF(&stream, programme.Id);
        }
    }
    ~ProgrammeDatabase()
    {
        SetDatabase(nullptr);
        db.Disconnect();
        FinalizeUnits();
    }
};

} // namespace
