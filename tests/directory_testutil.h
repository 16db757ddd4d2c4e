#pragma once
// Reference-book rows for the tests: stored by hand and read back as an
// indented outline.
#include "testutil.h"
#include "uDBDirectory.h"

#include <functional>

namespace {

[[maybe_unused]] void addDir(testutil::TempDatabase &t, int id, int parent, int pos, bool folder, const QString &title,
                             const QString &description = {}, int flags = 0)
{
    t.exec(QStringLiteral("INSERT INTO directory (idd, id_parent, order_position, title, description, kind, flags) "
                          "VALUES (:i, :p, :pos, :t, :d, :k, :f)"),
           {{"I", id}, {"P", parent}, {"POS", pos}, {"T", title}, {"D", description}, {"K", folder ? 1 : 0},
            {"F", flags}});
    // Keys handed out later stay clear of the rows stored by hand.
    if (t.scalar(QStringLiteral("SELECT GEN_ID(gen_directory_id, 0) FROM rdb$database")) < id)
        t.exec(QStringLiteral("SET GENERATOR gen_directory_id TO %1").arg(id));
}

// The rows below parentId, one line each, indented by a TAB per level, in
// position order: "title|position|flags|F or T|description".
[[maybe_unused]] QStringList outline(int parentId = 0)
{
    TDirectoryTree tree;
    if (!ReadDirectoryTree(&tree))
        return {"<unreadable>"};
    QStringList lines;
    std::function<void(int, int)> walk = [&](int id, int depth) {
        for (int i : tree.Children(id)) {
            const TDirectory &e = tree.Rows[size_t(i)];
            lines << QString(depth, QLatin1Char('\t')) +
                         QStringLiteral("%1|%2|%3|%4|%5")
                             .arg(e.Title)
                             .arg(e.OrderPosition)
                             .arg(e.Flags)
                             .arg(e.IsFolder ? "F" : "T", e.Description);
            if (depth < 50)
                walk(e.Id, depth + 1);
        }
    };
    walk(parentId, 0);
    return lines;
}

} // namespace
