#pragma once
// TSQLServerQueryProp: the page on which a user defines a native spatial query on a
// connection of the "QZ SQLServer" entry: the class whose features are selected, the class
// they are compared with, an attribute filter for each, and the data server's operator with
// its comparison. The page runs nothing and builds no SQL: it sets up the host's spatial-query
// pipe and hands out the pipe's output, whose query the data server answers; operator and
// comparison reach the pipe as the user typed them, and the data server checks them. It also
// reads an existing query back from its recordset. The ActiveX frame is separate; this is the
// form and its behaviour.
#include "platform/gdo/GRecordset.h"
#include "platform/gmapi/Pipes.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/controls/ValEdit.h"
#include "platform/vcl/forms/Forms.h"

#include <string>

namespace qz {

inline constexpr const char* cSQLServerQueryPropProgID = "QZGDODialogs.SQLServerQueryProp";

class TSQLServerQueryProp : public vcl::TForm {
public:
    TSQLServerQueryProp();

    vcl::TGroupBox GroupBox1{*this, "GroupBox1"};
    vcl::TComboBox cbFC1{GroupBox1, "cbFC1"};
    vcl::TButton btFilter1{GroupBox1, "btFilter1"};
    vcl::TGroupBox GroupBox2{*this, "GroupBox2"};
    vcl::TValueListEditor vlOperators{GroupBox2, "vlOperators"};
    vcl::TEdit edOperator{GroupBox2, "edOperator"};
    vcl::TEdit edCompare{GroupBox2, "edCompare"};
    vcl::TGroupBox GroupBox3{*this, "GroupBox3"};
    vcl::TComboBox cbFC2{GroupBox3, "cbFC2"};
    vcl::TButton btFilter2{GroupBox3, "btFilter2"};

    // The control's members.
    void RestoreDefaults();
    void StoreDefaults() { RestoreDefaults(); }
    // A new pipe (stamped with this page's ProgID) or the existing query's, set from the
    // controls; its output.
    ole::ComPtr<gdo::GRecordset> OutputRecordset();
    // An existing query's recordset: the page reads the query back and works on its pipe.
    void SetOutputRecordset(IDispatch* Recordset);
    IDispatch* InputConnection() const { return FInputConnection.get(); }
    // Keeps the connection and lists its feature classes, both lists emptied first.
    void SetInputConnection(IDispatch* Connection);
    IDispatch* CoordSystemsMgr() const { return FCSMgr.get(); }
    void SetCoordSystemsMgr(IDispatch* Mgr) { FCSMgr = ole::ComPtr<IDispatch>(Mgr); }
    // A throw-away output with the two classes' fields and no rows; null while a class,
    // the operator or the comparison is empty.
    ole::ComPtr<gdo::GRecordset> TemporaryRecordset();
    void AddToCallbackList(IDispatch* Cmd) { FCallback = ole::ComPtr<IDispatch>(Cmd); }
    void RemoveFromCallbackList();

    const std::string& AttFilter1() const { return FAttFilter1; }
    const std::string& AttFilter2() const { return FAttFilter2; }
    bool EditsExistingQuery() const { return static_cast<bool>(FPipe); }

    // Handlers bound in the form.
    void btFilter1Click();
    void btFilter2Click();
    void cbFC1Change();
    void cbFC2Change();
    void vlOperatorsClick();

private:
    void FillFeatureClasses();
    void NotifyChange();
    void EditFilter(const vcl::TComboBox& Combo, std::string& Filter);
    ole::ComPtr<gmapi::SpatialQueryConnectionPipe> NewPipe() const;

    ole::ComPtr<IDispatch> FInputConnection;
    ole::ComPtr<gmapi::SpatialQueryConnectionPipe> FPipe;
    ole::ComPtr<IDispatch> FCSMgr;
    ole::ComPtr<IDispatch> FCallback;
    std::string FAttFilter1;
    std::string FAttFilter2;
};

} // namespace qz
