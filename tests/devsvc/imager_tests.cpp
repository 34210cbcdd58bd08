// The imager through its public header: discovery and the model registry, every
// setting, images captured to real files (checked with ImageMagick's identify),
// saved and trigger events in order on the imager threads, each failure as its
// exception, and a device deleted while its threads run.
#include "DeviceFixture.h"

#include <OrvelVantrik/ImageCapture.h>

#include <cstdio>
#include <memory>

namespace S = OrvelVantrik::Scanner;
using devtest::Thrown;

namespace {

// Drives the image capture device through its public calls against a simulated driver, and
// compares the results with the simulator's stored values, files on disk and recorded events.
// ImagerTest puts an imager on the device and hands out owned device objects; Listener turns
// callbacks into lines of text in a Recorder, which tests wait on because events arrive on other
// threads. Simulator calls change what the driver holds or answers, so they come before the
// library call they are meant to affect. Listeners are registered by raw pointer and must stay
// alive until they are removed or the device is deleted.
struct Listener : S::ImageCaptureListener {
    Recorder* rec;
    explicit Listener(Recorder* r) : rec(r) {}
    // The event's dynamic type picks the text: a trigger state of 1 is kept as "trigger 1", a
    // saved file as "saved " and its name. An event of another type leaves no line, so the counts
    // given to WaitFor cover these two kinds alone.
    void ImageCaptureEventCallback(S::ImageCaptureEvent const& e) override
    {
        if (auto* t = dynamic_cast<S::ImageCaptureTriggerEvent const*>(&e))
            rec->Add(L"trigger " + std::to_wstring(t->GetTriggerState()));
        else if (auto* s = dynamic_cast<S::ImageCaptureSavedEvent const*>(&e))
            rec->Add(L"saved " + s->GetImageFileName());
    }
};

// "JPEG 320 240" from ImageMagick for a file below the device root.
std::string Identify(const std::string& hostPath)
{
    // The format ends without a newline, so the output compares directly with text such as "JPEG
    // 320 240". Error output joins the same string, so a missing or broken file shows its reason
    // in the failed comparison.
    const std::string cmd = "identify -format '%m %w %h' '" + hostPath + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return "no identify";
    char buf[256] = {};
    // Reads until the output ends or 255 bytes are in; the string is built from n, not from a
    // terminator.
    const size_t n = fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    return std::string(buf, n);
}

class ImagerTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its imager.
        ASSERT_TRUE(OvtSim::SetImagerPresent(true));
        // Captures do not make folders: one into a missing folder fails, as later tests check.
        std::filesystem::create_directories(root_ + "/Images");
    }
    // Owns the raw pointer from the factory, so scope end or reset deletes the device and frees
    // the imager for the next Create. If the factory throws, its exception reaches the caller
    // unchanged.
    std::unique_ptr<S::ImageCaptureDevice> Create(const std::wstring& model = L"Lumagrex SX5000 ST")
    {
        return std::unique_ptr<S::ImageCaptureDevice>(S::ImageCaptureDevice::CreateImageCaptureDevice(model));
    }
};

}  // namespace

// Built on DeviceTest, not ImagerTest, so the step that makes an imager present does not run.
TEST_F(DeviceTest, NoImagerOnTheDevice)
{
    EXPECT_TRUE(S::ImageCaptureDevice::EnumerateImageCaptureDevices().empty());
    EXPECT_EQ(Thrown<std::invalid_argument>([] { delete S::ImageCaptureDevice::CreateImageCaptureDevice(L"Lumagrex SX5000 ST"); }),
              "The specified imager is not supported by this device.");
}

TEST_F(ImagerTest, DiscoveryAndModels)
{
    const std::string notHere = "The specified imager is not supported by this device.";
    // The driver now reports the ULR model, so asking for the ST model is refused although that is
    // the name the other tests open.
    ASSERT_TRUE(OvtSim::SetValue("imager", "FriendlyName", L"Lumagrex SX5000 ULR"));
    EXPECT_EQ(S::ImageCaptureDevice::EnumerateImageCaptureDevices(), std::vector<std::wstring>{L"Lumagrex SX5000 ULR"});
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { Create(L"Lumagrex SX5000 ST"); }), notHere);
    {
        auto d = Create(L"Lumagrex SX5000 ULR");
        EXPECT_EQ(d->GetDeviceName(), L"Lumagrex SX5000 ULR");
        // One program, one imager at a time.
        EXPECT_EQ(Thrown<std::runtime_error>([&] { Create(L"Lumagrex SX5000 ULR"); }),
                  "The specified imager is already in use or is not available.");
    }
    // The device from the block above is gone, so the imager can be opened again; this one is
    // deleted at once.
    Create(L"Lumagrex SX5000 ULR").reset();
    // Two successful openings: the one in the block and the one just deleted. The refused ST
    // request and the "already in use" attempt add nothing.
    EXPECT_EQ(OvtSim::GetValue("imager", "Instances"), L"2");
    // An unregistered Lumagrex name goes to the SX5000 ST factory with its own name.
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { Create(L"Lumagrex X9"); }), notHere);
    // A name that does not start with Lumagrex finds no factory, which has its own wording: "on
    // this device" instead of "by this device".
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { Create(L"Acme Cam"); }),
              "The specified imager is not supported on this device.");
    // The name refused above opens once the driver reports the same name, and the device keeps
    // that name rather than the ST one.
    ASSERT_TRUE(OvtSim::SetValue("imager", "FriendlyName", L"Lumagrex X9"));
    EXPECT_EQ(Create(L"Lumagrex X9")->GetDeviceName(), L"Lumagrex X9");
}

TEST_F(ImagerTest, SettingsReachTheDriver)
{
    auto d = Create();
    EXPECT_EQ(d->GetImageFileType(), L"Bitmap");
    EXPECT_EQ(d->EnumerateImageFileTypes(), (std::vector<std::wstring>{L"Bitmap", L"JPEG"}));
    d->SetImageFileType(L"JPEG");
    EXPECT_EQ(OvtSim::GetValue("imager", "FileType"), L"2");
    EXPECT_EQ(d->GetImageFileType(), L"JPEG");
    // Written behind the library's back, so the getter must ask the driver and not remember JPEG.
    // Numbers that stand for no known type read as Bitmap.
    for (const wchar_t* odd : {L"0", L"7"}) {
        ASSERT_TRUE(OvtSim::SetValue("imager", "FileType", odd));
        EXPECT_EQ(d->GetImageFileType(), L"Bitmap");
    }
    d->SetHorizontalImageSize(320);
    d->SetVerticalImageSize(200);
    EXPECT_EQ(d->GetHorizontalImageSize(), 320);
    EXPECT_EQ(d->GetVerticalImageSize(), 200);
    EXPECT_EQ(d->GetMaximumHorizontalImageSize(), 1280);
    EXPECT_EQ(d->GetMinimumHorizontalImageSize(), 16);
    EXPECT_EQ(d->GetMaximumVerticalImageSize(), 1024);
    EXPECT_EQ(d->GetMinimumVerticalImageSize(), 16);
    d->SetContrast(100);
    EXPECT_EQ(d->GetContrast(), 100);
    d->SetBrightness(0);
    EXPECT_EQ(d->GetBrightness(), 0);
    d->SetExposureTime(70);
    EXPECT_EQ(d->GetExposureTime(), 70);
    d->SetAutoExposure(false);
    EXPECT_FALSE(d->GetAutoExposure());
    d->SetSubSamplingFactor(2);
    EXPECT_EQ(d->GetSubSamplingFactor(), 2);
    EXPECT_EQ(d->GetMaximumSubSamplingFactor(), 3);
    EXPECT_GT(d->GetMaximumFileSize(), 0);
    d->SetIlluminationLeds(true);
    EXPECT_TRUE(d->GetIlluminationLeds());
    d->SetScanningState(1);
    EXPECT_TRUE(d->GetScanningState());
    d->SetScanningState(0);
    EXPECT_FALSE(d->GetScanningState());
    d->SetPowerState(false);
    EXPECT_FALSE(d->GetPowerState());
    d->SetPowerState(true);
    EXPECT_TRUE(d->GetPowerState());
    // Both values checked next were changed above, to 320 and 100, so 640 and 50 can only come
    // from the defaults being restored.
    d->DefaultSettings();
    EXPECT_EQ(d->GetHorizontalImageSize(), 640);
    EXPECT_EQ(d->GetContrast(), 50);
}

TEST_F(ImagerTest, CapturedImagesAreRealFilesOfTheSizeSet)
{
    auto d = Create();
    d->SetHorizontalImageSize(320);
    d->SetVerticalImageSize(240);
    d->SetImageFileType(L"JPEG");
    // A name without an extension gets the one for the current file type, and the call returns the
    // name really used. The Bitmap capture below already ends in .bmp and is left as it is.
    EXPECT_EQ(d->CaptureImage(L"\\Images\\first"), L"\\Images\\first.jpg");
    EXPECT_EQ(Identify(root_ + "/Images/first.jpg"), "JPEG 320 240");
    d->SetImageFileType(L"Bitmap");
    d->SetHorizontalImageSize(640);
    d->SetVerticalImageSize(480);
    // Factor 1 halves each side: 640 by 480 set here gives a file of 320 by 240.
    d->SetSubSamplingFactor(1);
    EXPECT_EQ(d->CaptureImage(L"\\Images\\second.bmp"), L"\\Images\\second.bmp");
    EXPECT_EQ(Identify(root_ + "/Images/second.bmp"), "BMP3 320 240");

    // On a worker thread: the saved event tells the name; a failed capture tells nothing.
    Recorder rec;
    Listener l(&rec);
    d->AddListener(&l);
    // The failing capture is started first; if it reported anything, the list below would hold
    // more than the one saved event.
    d->StartImageCapture(L"\\No such folder\\x.bmp");
    d->StartImageCapture(L"\\Images\\third");
    ASSERT_TRUE(rec.WaitFor(1));
    EXPECT_EQ(rec.Events(), std::vector<std::wstring>{L"saved \\Images\\third.bmp"});
    // The callback must run on a thread other than the one that started the capture.
    EXPECT_NE(rec.threads[0], std::this_thread::get_id());
    EXPECT_EQ(Identify(root_ + "/Images/third.bmp"), "BMP3 320 240");
    // The listener and recorder were declared after the device and are destroyed before it, so the
    // device must let go of them here.
    d->RemoveListener(&l);
}

TEST_F(ImagerTest, TriggerEventsInOrderWhileCapturesAreOn)
{
    auto d = Create();
    Recorder rec;
    // Both listeners write to one recorder, so each event that reaches them gives two equal lines.
    Listener a(&rec), b(&rec);
    // Registered between the two recording listeners: its exception must not keep the event from
    // the one after it.
    struct Thrower : S::ImageCaptureListener {
        void ImageCaptureEventCallback(S::ImageCaptureEvent const&) override { throw std::runtime_error("broken"); }
    } thrower;
    d->AddListener(&a);
    d->AddListener(&thrower);
    d->AddListener(&b);
    // A null listener is refused, not kept for the next event to call.
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { d->AddListener(nullptr); }), "Invalid parameter");
    ASSERT_TRUE(OvtSim::PressTrigger(true));  // captures off: nothing
    d->SetTriggerCaptureState(1);
    d->SetTriggerCaptureState(1);  // the same value: one window
    ASSERT_TRUE(OvtSim::PressTrigger(true));
    ASSERT_TRUE(OvtSim::PressTrigger(false));
    d->SetTriggerCaptureState(2);  // another non-zero value keeps the window hearing
    EXPECT_EQ(d->GetTriggerCaptureState(), 2);
    ASSERT_TRUE(OvtSim::PressTrigger(true));
    // Three trigger changes heard by two listeners make six lines. The press made before captures
    // were on must not be among them.
    ASSERT_TRUE(rec.WaitFor(6));
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"trigger 1", L"trigger 1", L"trigger 0", L"trigger 0",
                                                       L"trigger 1", L"trigger 1"}));
    d->SetTriggerCaptureState(0);
    ASSERT_TRUE(OvtSim::PressTrigger(false));
    d->StartImageCapture(L"\\Images\\marker");  // events after this one would have come before it
    ASSERT_TRUE(rec.WaitFor(8));
    EXPECT_EQ(rec.Events()[6], L"saved \\Images\\marker.bmp");
    // Six trigger lines and two for the marker; a release heard after captures went off would make
    // it more.
    EXPECT_EQ(rec.Events().size(), 8u);
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { d->AddListener(&a); }), "This listener is already registered.");
    d->RemoveListener(&a);
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { d->RemoveListener(&a); }), "This listener is not registered.");

    // A refused registration leaves captures off and tells why.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"IMG", 0x80052057, OvtSim::DriverFault::Fail, 1));
    // The fault is used up by this one request, which is why the start further down succeeds.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { d->SetTriggerCaptureState(1); }),
              "Error registering for trigger presses (could not register with driver)");
    EXPECT_EQ(d->GetTriggerCaptureState(), 0);
    d->SetTriggerCaptureState(1);  // and a later start works
    // Deleted by hand because the device was declared before the recorder and listeners: left to
    // scope end, it would outlive them with its window still open.
    d.reset();  // with the trigger window open
}

// Presses made by other programs are watched for while trigger captures are on:
// turned off again, the library's threads are what they were.
TEST_F(ImagerTest, TheDeviceWatchEndsWhenCapturesGoOff)
{
    auto d = Create();
    // Counted after creation, so threads the device already has are part of the baseline and only
    // those started for trigger captures must go.
    const int before = devtest::Threads();
    Recorder rec;
    Listener a(&rec);
    d->AddListener(&a);
    // Round 0 presses and round 1 releases, so each round brings one new event and the total is
    // round + 1. The second round also shows that the watch can be started again.
    for (int round = 0; round < 2; round++) {
        d->SetTriggerCaptureState(1);
        ASSERT_TRUE(OvtSim::PressTrigger(round == 0));
        ASSERT_TRUE(rec.WaitFor(round + 1));
        d->SetTriggerCaptureState(0);
        EXPECT_TRUE(devtest::ThreadsBackTo(before)) << devtest::Threads() << " threads, " << before << " before";
    }
    d->RemoveListener(&a);
}

TEST_F(ImagerTest, TriggerEventCopiesKeepTheirState)
{
    S::TriggerState state = 1;
    S::ImageCaptureTriggerEvent copy(nullptr, 0);
    {
        const S::ImageCaptureTriggerEvent e(nullptr, state);
        // The caller's variable changes and the source event is destroyed before the check, so the
        // copy gives 1 only if it holds the value itself.
        state = 0;
        copy = e;
    }
    EXPECT_EQ(copy.GetTriggerState(), 1);
    const S::ImageCaptureSavedEvent saved(nullptr, L"\\a.bmp");
    const S::ImageCaptureSavedEvent savedCopy(saved);
    EXPECT_EQ(savedCopy.GetImageFileName(), L"\\a.bmp");
}

TEST_F(ImagerTest, FailuresAsExceptions)
{
    auto d = Create();
    using RE = std::runtime_error;
    using OR = std::out_of_range;
    // Shared by two paths: the library's own check for zero or negative sizes and the driver's
    // refusal of one that is too large.
    const std::string size = "The image size may not be zero or negative, or greater than the allowed maximum value.";
    // Refused before any request.
    EXPECT_EQ(Thrown<OR>([&] { d->SetHorizontalImageSize(0); }), size);
    EXPECT_EQ(Thrown<OR>([&] { d->SetVerticalImageSize(-5); }), size);
    EXPECT_EQ(Thrown<OR>([&] { d->SetContrast(101); }), "Contrast values must be between [0-100].");
    // As unsigned, -1 becomes the largest value, far above 100, so the upper limit alone catches
    // it.
    EXPECT_EQ(Thrown<OR>([&] { d->SetContrast(static_cast<unsigned>(-1)); }), "Contrast values must be between [0-100].");
    EXPECT_EQ(Thrown<OR>([&] { d->SetBrightness(101); }), "Brightness values must be between [0-100].");
    EXPECT_EQ(Thrown<OR>([&] { d->SetExposureTime(200); }), "Exposure time values must be between [0-100].");
    EXPECT_EQ(Thrown<OR>([&] { d->SetSubSamplingFactor(-1); }), "The sub-sampling factor must be >= 0.");
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { d->SetImageFileType(L"PNG"); }),
              "The specified image file format is not supported.");
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { d->CaptureImage(L""); }), "Invalid file name specified.");
    EXPECT_EQ(Thrown<std::invalid_argument>([&] { d->StartImageCapture(L""); }), "Invalid file name specified.");
    // The driver refuses: a size above its maximum, a missing folder.
    EXPECT_EQ(Thrown<OR>([&] { d->SetHorizontalImageSize(5000); }), size);
    EXPECT_EQ(Thrown<RE>([&] { d->CaptureImage(L"\\Nowhere\\x"); }),
              "Image capture failed: there was no valid image to save.");
    // Not negative, so it passes the first check, but it is above the driver's maximum of 3.
    EXPECT_EQ(Thrown<OR>([&] { d->SetSubSamplingFactor(9); }), "Could not set the sub-sampling factor. Value out of range.");

    // Each request failing, or answering short or long.
    struct Case {
        uint32_t code;
        std::function<void()> call;
        std::string text;
    };
    // Each code must be that of a request its call makes. With a wrong code the fault would not be
    // met, the call would not throw and the comparison would fail.
    const std::vector<Case> cases = {
        {0x8005200F, [&] { d->DefaultSettings(); }, "The image capture device settings could not be defaulted."},
        {0x0019288B, [&] { d->SetScanningState(1); }, "Failed to change the scanning state on the imager."},
        {0x00192893, [&] { d->GetScanningState(); }, "Failed to get the scanning state on the imager."},
        {0x8005202B, [&] { d->GetHorizontalImageSize(); }, "Could not get the horizontal size setting."},
        {0x8005202F, [&] { d->GetMaximumHorizontalImageSize(); }, "Could not get the maximum horizontal image size setting."},
        {0x80052033, [&] { d->GetMinimumHorizontalImageSize(); }, "Could not get the minimum horizontal image size setting."},
        {0x8005203B, [&] { d->GetVerticalImageSize(); }, "Could not get the vertical size setting."},
        {0x8005203F, [&] { d->GetMaximumVerticalImageSize(); }, "Could not get the maximum vertical image size setting."},
        {0x80052043, [&] { d->GetMinimumVerticalImageSize(); }, "Could not get the minimum vertical image size setting."},
        {0x8005206B, [&] { d->SetAutoExposure(true); }, "Could not set the AutoExposure setting"},
        {0x80052067, [&] { d->GetAutoExposure(); }, "Could not get the AutoExposure setting."},
        {0x80052013, [&] { d->GetContrast(); }, "Could not get the contrast setting."},
        {0x8005201B, [&] { d->GetBrightness(); }, "Could not get the brightness setting."},
        {0x80052023, [&] { d->GetExposureTime(); }, "Could not get the exposure time setting."},
        {0x8005204B, [&] { d->GetSubSamplingFactor(); }, "Could not get the sub-sampling factor setting."},
        {0x8005204F, [&] { d->GetMaximumSubSamplingFactor(); }, "Could not get the maximum sampling factor setting."},
        {0x8005200B, [&] { d->GetMaximumFileSize(); }, "Could not get the maximum file size setting."},
        {0x8005207B, [&] { d->SetImageFileType(L"JPEG"); },
         "Failed to set the image file type. The imager may not support this operation."},
        {0x80052077, [&] { d->GetImageFileType(); },
         "Failed to get the image file type. The imager may not support this operation."},
        {0x80052073, [&] { d->SetIlluminationLeds(true); },
         "Failed to set the state of the illumination LEDs. The imager may not support this operation."},
        {0x8005206F, [&] { d->GetIlluminationLeds(); },
         "Failed to get the state of the illumination LEDs. The imager may not support this operation."},
        {0x80052007, [&] { d->CaptureImage(L"\\Images\\y"); }, "Image capture failed: there was no valid image to save."},
    };
    // 22 calls with three faults each, less the five skipped below, make 61 checks. The lambdas
    // share one device, so a failed call must leave it usable for the next.
    for (const Case& c : cases)
        for (auto fault : {OvtSim::DriverFault::Fail, OvtSim::DriverFault::Short, OvtSim::DriverFault::Long}) {
            // These five requests return no data, so their answer cannot be cut short. They still
            // run with Long, where an answer that should be empty must count as a failure.
            const bool noAnswer = c.code == 0x8005200F || c.code == 0x0019288B || c.code == 0x8005206B ||
                                  c.code == 0x8005207B || c.code == 0x80052073;
            if (noAnswer && fault == OvtSim::DriverFault::Short)
                continue;  // half of nothing is nothing
            ASSERT_TRUE(OvtSim::SetDriverFault(L"IMG", c.code, fault, 1));
            EXPECT_EQ(Thrown<RE>(c.call), c.text) << std::hex << c.code << " fault " << static_cast<int>(fault);
        }
    // Contrast and friends refused by the driver are range errors.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"IMG", 0x80052017, OvtSim::DriverFault::Fail, 1));
    // 10 is within the library's limits, so this refusal comes from the driver, and it must be
    // out_of_range rather than the runtime_error of the table above.
    EXPECT_EQ(Thrown<OR>([&] { d->SetContrast(10); }), "Could not set the contrast. Value out of range.");
    // A file name answered as noise is read to at most 260 characters.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"IMG", 0x80052007, OvtSim::DriverFault::Garbage, 1));
    EXPECT_LE(d->CaptureImage(L"\\Images\\z").size(), 260u);
}

TEST_F(ImagerTest, FailedCreationLetsTheImagerGo)
{
    // This is the set-file-type request from the table above, which creation makes too. Failing it
    // breaks creation off partway, and the imager must be released again.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"IMG", 0x8005207B, OvtSim::DriverFault::Fail, 1));
    EXPECT_EQ(Thrown<std::runtime_error>([&] { Create(); }),
              "Failed to set the image file type. The imager may not support this operation.");
    auto d = Create();  // not "already in use"
    EXPECT_EQ(d->GetImageFileType(), L"Bitmap");
}

TEST_F(ImagerTest, DeletedWhileCapturesAndTriggerRun)
{
    // Five rounds, since how far the capture threads have come at the moment of deletion differs
    // from run to run.
    for (int i = 0; i < 5; i++) {
        auto d = Create();
        Recorder rec;
        Listener l(&rec);
        d->AddListener(&l);
        d->SetTriggerCaptureState(1);
        for (int k = 0; k < 3; k++)
            d->StartImageCapture(L"\\Images\\run" + std::to_wstring(i) + L"-" + std::to_wstring(k));
        ASSERT_TRUE(OvtSim::PressTrigger(true));
        // Must come before the recorder and listener go out of scope, as threads still running may
        // call them until the deletion returns.
        d.reset();  // waits for its capture threads, ends its trigger window
        const size_t heard = rec.Events().size();
        // At most three saved images and one trigger press. It is an upper limit because deletion
        // may come before some of them are reported.
        EXPECT_LE(heard, 4u);
    }
}
