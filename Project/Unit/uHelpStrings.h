#pragma once
// Help strings: objects that keep the values given when they are made and build
// an explanatory message from them only when asked.
#include <QString>
#include <QVariantList>

#include <memory>

class IHelpStr {
public:
    virtual ~IHelpStr() = default;
    virtual QString GetHelpText() const = 0;
};
// Shared by its holders; freed with the last of them.
using IHelpStrRef = std::shared_ptr<const IHelpStr>;

// Holds copies of the values it was made with.
class TParams {
public:
    explicit TParams(const QVariantList &Values) : Params(Values) {}
    virtual ~TParams() = default;
    const QVariantList Params;
};

class THelpStrWithParams : public TParams, public IHelpStr {
public:
    using TParams::TParams;
    // An empty text; descendants build theirs.
    QString GetHelpText() const override;
};

// Why a library path is too long. Values: the document's full path, the program
// folder, the titles of the level 1, 2 and 3 elements (each may be empty), the
// tab's caption and the file name; then, when the limit met is the 255 bytes of
// one name rather than the path's 255 characters, that name and whether it is
// the file's (else a folder's).
class TPathLengthHelpStr : public THelpStrWithParams {
public:
    using THelpStrWithParams::THelpStrWithParams;
    QString GetHelpText() const override;
};
