/*
 * Simulates drive letters, their SCSI volumes and the USB device tree behind them, so the
 * mass-storage code can run without hardware. Each SimulatedDrive is keyed by letter. Its index (A
 * = 0) serves as both the disk's device instance and its device number, 100 plus the index is its
 * USB device, and 1000 is the single hub, whose port index minus one leads back to the letter.
 * Volumes opened through OpenVolume answer INQUIRY and Get Device Info from the drive's stored
 * replies and log every CDB and flush into the drive for tests to read.
 */
#include "tests/firmware/SimulatedMassStorage.h"

#include <algorithm>
#include <cstring>

#include "firmware/PlayerIdentity.h"
#include "library/device/UsbIdentity.h"

namespace {

// Disk instances use 0-25 (the letter index), USB devices 100-125 and the hub 1000, so GetParent
// and GetInstanceId can tell the levels apart by range.
constexpr DEVINST kUsbDeviceBase = 100;
constexpr DEVINST kHub = 1000;
const wchar_t kHubInstanceId[] = L"USB\\ROOT_HUB20\\4&1";
// A made-up handle value that HubControl accepts as the opened hub.
HANDLE const kHubHandle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x4242));
// String descriptor indexes written into each device descriptor and answered by descriptor
// requests.
constexpr BYTE kProductStringIndex = 2;
constexpr BYTE kSerialStringIndex = 3;

// Writes the low byte first.
void WriteLe16(BYTE* bytes, uint16_t value) {
    bytes[0] = static_cast<BYTE>(value);
    bytes[1] = static_cast<BYTE>(value >> 8);
}

std::vector<BYTE> StringDescriptor(const std::wstring& text) {
    // A length byte, type 3, then each character as two little-endian bytes: "AB" becomes {6, 3,
    // 'A', 0, 'B', 0}.
    std::vector<BYTE> descriptor(2 + 2 * text.size());
    descriptor[0] = static_cast<BYTE>(descriptor.size());
    descriptor[1] = 3;
    for (size_t i = 0; i < text.size(); ++i) WriteLe16(&descriptor[2 + 2 * i], static_cast<uint16_t>(text[i]));
    return descriptor;
}

void PutText(std::vector<BYTE>* reply, size_t offset, const std::string& text, size_t fieldSize) {
    // Copies at most fieldSize bytes with no terminator; bytes past the text keep whatever the
    // reply already held.
    memcpy(reply->data() + offset, text.data(), std::min(text.size(), fieldSize));
}

// A volume of a simulated drive: answers by the CDB's operation code and records the CDB.
class CSimulatedScsiPort : public IScsiPort {
public:
    CSimulatedScsiPort(SimulatedDrive& drive, DWORD deviceNumber) : drive_(drive), deviceNumber_(deviceNumber) {}

    HRESULT Execute(const BYTE* cdb, BYTE cdbLength, BYTE* data, DWORD dataLength, ScsiSense* sense,
                    DWORD* transferred) override {
        // Every CDB is logged before it is answered, including ones that fail.
        drive_.commands.emplace_back(cdb, cdb + cdbLength);
        const std::vector<BYTE>* reply = nullptr;
        BYTE senseKey = 0;
        if (cdbLength >= 1 && cdb[0] == 0x12) {
            reply = &drive_.inquiry;
            senseKey = drive_.inquirySense;
        } else if (cdbLength >= 3 && cdb[0] == 0xfc && cdb[2] == 0x20) {
            reply = &drive_.deviceInfo;
            senseKey = drive_.deviceInfoSense;
        }
        DWORD count = 0;
        if (reply && senseKey == 0) {
            // Copies no more than the caller's buffer holds.
            count = static_cast<DWORD>(std::min<size_t>(reply->size(), dataLength));
            if (count) memcpy(data, reply->data(), count);
        }
        // With overstatesLength set, the reported count is the full reply size, even when fewer
        // bytes were copied or the sense key failed.
        if (transferred) *transferred = reply && drive_.overstatesLength ? static_cast<DWORD>(reply->size()) : count;
        if (sense) {
            *sense = ScsiSense();
            sense->senseKey = senseKey;
        }
        return senseKey == 0 ? S_OK : E_FAIL;
    }
    bool GetDeviceNumber(DWORD* number) override {
        *number = deviceNumber_;
        return true;
    }
    bool Flush() override {
        if (drive_.flushFails) return false;
        // Records how many CDBs came before the flush, so tests can check that it fell before the
        // start-update.
        drive_.flushes.push_back(drive_.commands.size());
        return true;
    }

private:
    SimulatedDrive& drive_;
    DWORD deviceNumber_;
};

}  // namespace

std::vector<BYTE> InquiryReply(const std::string& vendor, const std::string& product) {
    std::vector<BYTE> reply(96, 0);
    reply[0] = 0x00;  // direct-access device
    reply[1] = 0x80;  // removable medium
    std::string paddedVendor = vendor, paddedProduct = product;
    // resize both pads and cuts: the vendor becomes exactly 8 characters and the product exactly
    // 16, so a 9-character product gains 7 spaces.
    paddedVendor.resize(8, ' ');
    paddedProduct.resize(16, ' ');
    PutText(&reply, 8, paddedVendor, 8);
    PutText(&reply, 16, paddedProduct, 16);
    return reply;
}

std::vector<BYTE> MassStorageDeviceInfo(const std::string& model, const std::string& version,
                                        const std::string& secondVersion, const std::string& serial, BYTE first,
                                        BYTE second) {
    // 128 zeroed bytes: the model (16) at 24, the version (4) at 40, the second version (4) at 44,
    // the serial (16) at 52, and the two key bytes at 96 and 97. Longer texts are cut to their
    // field.
    std::vector<BYTE> reply(128, 0);
    PutText(&reply, 24, model, 16);
    PutText(&reply, 40, version, 4);
    PutText(&reply, 44, secondVersion, 4);
    PutText(&reply, 52, serial, 16);
    reply[96] = first;
    reply[97] = second;
    return reply;
}

SimulatedDrive& CSimulatedMassStorage::AddPlayer(wchar_t letter, const std::wstring& root, uint16_t usbVendor,
                                                 uint16_t usbProduct, const std::string& serial) {
    SimulatedDrive drive;
    drive.root = root;
    drive.inquiry = InquiryReply("TAVREL", "TORNELLE");
    drive.deviceInfo = MassStorageDeviceInfo("NW-T100", "1.02", "0.31", serial, 0x0a, 0x3c);
    wchar_t instanceId[128];
    // Widens each byte of the serial to one character.
    const std::wstring wideSerial(serial.begin(), serial.end());
    // The IDs are upper-case hex: vendor 0x1234, product 0x0a01 and serial S1 give
    // USB\VID_1234&PID_0A01\S1. The same serial goes into usbSerial, so the two agree.
    swprintf(instanceId, 128, L"USB\\VID_%04X&PID_%04X\\%ls", usbVendor, usbProduct, wideSerial.c_str());
    drive.usbInstanceId = instanceId;
    drive.usbVendor = usbVendor;
    drive.usbProduct = usbProduct;
    drive.usbSerial = wideSerial;
    drive.usbProductString = kPlayerProductString;
    return AddDrive(letter, drive);
}

SimulatedDrive& CSimulatedMassStorage::AddDrive(wchar_t letter, const SimulatedDrive& drive) {
    // Overwrites whatever drive the letter held, so re-adding a letter replaces it.
    SimulatedDrive& added = Drive(letter);
    added = drive;
    return added;
}

DWORD CSimulatedMassStorage::LogicalDrives() {
    DWORD mask = 0;
    // Sets one bit per letter, with A as bit 0: a drive at E sets 0x10.
    for (const auto& entry : drives_) mask |= 1u << (entry.first - L'A');
    return mask;
}

UINT CSimulatedMassStorage::DriveType(wchar_t letter) {
    auto found = drives_.find(letter);
    // An unknown letter reads as having no root directory.
    return found == drives_.end() ? DRIVE_NO_ROOT_DIR : found->second.driveType;
}

std::unique_ptr<IScsiPort> CSimulatedMassStorage::OpenVolume(wchar_t letter) {
    auto found = drives_.find(letter);
    if (found == drives_.end() || !found->second.opens) return nullptr;
    // The device number is the letter index (E gives 4), matching FindDiskByDeviceNumber.
    return std::unique_ptr<IScsiPort>(new CSimulatedScsiPort(found->second, static_cast<DWORD>(letter - L'A')));
}

std::wstring CSimulatedMassStorage::DriveRoot(wchar_t letter) {
    auto found = drives_.find(letter);
    // An unknown letter falls back to its plain "X:" root.
    return found == drives_.end() ? std::wstring(1, letter) + L":" : found->second.root;
}

bool CSimulatedMassStorage::FreeBytes(wchar_t letter, ULONGLONG* bytes) {
    auto found = drives_.find(letter);
    if (found == drives_.end()) return false;
    *bytes = found->second.freeBytes;
    return true;
}

// No volume handle ever yields a device number here; numbers come from the volume's own
// GetDeviceNumber.
bool CSimulatedMassStorage::GetDeviceNumber(HANDLE, DWORD*) { return false; }

bool CSimulatedMassStorage::FindDiskByDeviceNumber(DWORD number, DEVINST* disk) {
    // Only numbers 0-25 whose letter holds a drive map to a disk, and the disk instance is the
    // number itself.
    if (number >= 26 || !drives_.count(static_cast<wchar_t>(L'A' + number))) return false;
    *disk = number;
    return true;
}

bool CSimulatedMassStorage::GetParent(DEVINST child, DEVINST* parent) {
    // Disk n has USB device 100 + n as its parent, and every USB device has the hub: E walks 4,
    // 104, 1000. The hub has no parent.
    if (child < 26) {
        *parent = kUsbDeviceBase + child;
    } else if (child >= kUsbDeviceBase && child < kUsbDeviceBase + 26) {
        *parent = kHub;
    } else {
        return false;
    }
    return true;
}

bool CSimulatedMassStorage::GetInstanceId(DEVINST instance, std::wstring* instanceId) {
    if (instance < 26) {
        *instanceId = L"USBSTOR\\DISK&VEN_TAVREL&PROD_TORNELLE\\" + std::to_wstring(instance);
        return true;
    }
    if (instance == kHub) {
        *instanceId = kHubInstanceId;
        return true;
    }
    // Instances 26-99 name nothing.
    if (instance < kUsbDeviceBase) return false;
    auto found = drives_.find(static_cast<wchar_t>(L'A' + (instance - kUsbDeviceBase)));
    // A drive with an empty instance id is not on USB, so its USB device has no id.
    if (found == drives_.end() || found->second.usbInstanceId.empty()) return false;
    *instanceId = found->second.usbInstanceId;
    return true;
}

HANDLE CSimulatedMassStorage::OpenHub(const std::wstring& path) {
    // Only the interface path built from the hub's own instance id opens it.
    return path == UsbHubInterfacePath(kHubInstanceId) ? kHubHandle : INVALID_HANDLE_VALUE;
}

void CSimulatedMassStorage::CloseHub(HANDLE) {}

SimulatedDrive* CSimulatedMassStorage::DriveOnPort(ULONG port) {
    // Ports are 1-based, so port 1 is A and port 5 is E; drives off USB leave their port empty.
    if (port < 1 || port > 26) return nullptr;
    auto found = drives_.find(static_cast<wchar_t>(L'A' + port - 1));
    if (found == drives_.end() || found->second.usbInstanceId.empty()) return nullptr;
    return &found->second;
}

bool CSimulatedMassStorage::HubControl(HANDLE hub, DWORD code, void* buffer, DWORD inSize, DWORD outSize,
                                       DWORD* returned) {
    if (hub != kHubHandle) return false;
    auto* bytes = static_cast<BYTE*>(buffer);
    ULONG port = 0;
    // On input, the port number occupies the buffer's first ULONG.
    if (inSize >= sizeof(ULONG)) memcpy(&port, bytes, sizeof(ULONG));
    if (code == usbhub::kGetNodeInformation && outSize >= usbhub::kNodeInformationSize) {
        memset(bytes, 0, outSize);
        // Reports 26 ports, one per letter.
        bytes[usbhub::kPortCountOffset] = 26;
        *returned = usbhub::kNodeInformationSize;
        return true;
    }
    if (code == usbhub::kGetNodeConnectionInformation && outSize >= usbhub::kConnectionInformationSize) {
        // Clears everything but the port number, so an empty port answers as zeros with no
        // connected status, yet still succeeds.
        memset(bytes + sizeof(ULONG), 0, outSize - sizeof(ULONG));
        if (SimulatedDrive* drive = DriveOnPort(port)) {
            BYTE* descriptor = bytes + usbhub::kDeviceDescriptorOffset;
            descriptor[0] = 18;
            descriptor[1] = 1;
            WriteLe16(descriptor + usbhub::kVendorOffset, drive->usbVendor);
            WriteLe16(descriptor + usbhub::kProductOffset, drive->usbProduct);
            // Offset 15 holds the product string index.
            descriptor[15] = kProductStringIndex;
            descriptor[usbhub::kSerialIndexOffset] = kSerialStringIndex;
            bytes[usbhub::kConnectionStatusOffset] = static_cast<BYTE>(usbhub::kDeviceConnected);
        }
        *returned = usbhub::kConnectionInformationSize;
        return true;
    }
    if (code == usbhub::kGetDescriptorFromNodeConnection && outSize >= usbhub::kDescriptorRequestSize) {
        SimulatedDrive* drive = DriveOnPort(port);
        if (!drive) return false;
        // Byte 2 of the setup packet is the low byte of wValue, which is the descriptor index.
        const BYTE index = bytes[usbhub::kSetupPacketOffset + 2];
        std::vector<BYTE> descriptor;
        if (index == 0) {
            // Index 0 answers with the fixed language-ID descriptor.
            descriptor = {4, 3, 0x09, 0x04};
        } else if (index == kSerialStringIndex) {
            descriptor = StringDescriptor(drive->usbSerial);
        } else if (index == kProductStringIndex) {
            descriptor = StringDescriptor(drive->usbProductString);
        } else {
            // Any other index fails, as an unknown control code does below.
            return false;
        }
        memcpy(bytes + usbhub::kDescriptorDataOffset, descriptor.data(), descriptor.size());
        *returned = static_cast<DWORD>(usbhub::kDescriptorDataOffset + descriptor.size());
        return true;
    }
    return false;
}

// Never finds an instance by driver key.
bool CSimulatedMassStorage::FindUsbInstanceByDriverKey(const std::wstring&, std::wstring*) { return false; }
