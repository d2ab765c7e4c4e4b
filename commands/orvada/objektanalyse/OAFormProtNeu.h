#pragma once
// TfrmOAProtNeu: the dialog "neues Protokoll", the ID and name of a new protocol.
#include "dialogs/EditVant.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

namespace qz {

class TfrmOAProtNeu : public vcl::TForm {
public:
    TfrmOAProtNeu();

    TEditVant edID{*this, "edID"};
    TEditVant edName{*this, "edName"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton BitBtn2{*this, "BitBtn2"};
};

} // namespace qz
