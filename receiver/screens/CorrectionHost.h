// What the correction screens and the receiver's status pages need of the main
// frame, which implements it and hands it over once (SetCorrectionHost) before
// any of them is opened.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/ui/Wnd.h"
#include "receiver/BinDecoder.h"
#include "receiver/SerialPort.h"
#include "receiver/SolutionRecord.h"
#include "receiver/link/DataLink.h"
#include "receiver/PositionTexts.h"
#include "shell/settings/ParameterSet.h"

#include <string>

class ICorrectionHost {
public:
    virtual ~ICorrectionHost() = default;
    virtual HWND FrameWindow() = 0;
    virtual ParameterSet& Params() = 0;
    virtual bool SaveParameters() = 0;
    virtual CDataLink& Link() = 0;
    // Opens the correction link with the frame as its first receiver.
    virtual bool OpenLink() = 0;
    // Closes it at the surveyor's word: nothing opens it again by itself.
    virtual void CloseLink() { Link().Close(true); }
    virtual CSerialPort& GpsPort() = 0;
    virtual bool StartGpsPort() = 0;
    // The receiver's differential source, and the SBAS satellites with the mask.
    virtual void ApplyDiffSource() = 0;
    virtual void SendSbasAndMask() = 0;
    virtual const SolutionRecord& Solution() = 0;
    virtual const PositionTexts& Texts() = 0;
    virtual void SetSolutionTarget(HWND page) = 0;
    virtual const CBinDecoder& ReceiverDecoder() = 0;
    virtual std::wstring BuildDate() = 0;
    // The units and zone settings; false when there is no such screen to open.
    virtual bool ApplyUnitSettings() = 0;
    virtual bool CanApplyUnitSettings() = 0;
    // The program's file dialog in save mode; false when cancelled or missing.
    virtual bool ChooseSaveFile(CWnd* owner, const std::wstring& filter, const std::wstring& extension,
                                std::wstring& path) = 0;
    virtual bool CanChooseFiles() = 0;
};

void SetCorrectionHost(ICorrectionHost* host);
ICorrectionHost* CorrectionHost();

// Registers the run-time classes of views 43, 44, 46, 47 and 48.
void RegisterCorrectionPages();
