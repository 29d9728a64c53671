/*
 * Tests the PLC catalog loader. Each fixture points the module folder at a fresh temporary
 * directory, writes catalog text there under the name LoadCatalog reads, and then inspects the
 * entities and register lists the factory builds. The cases cover the shipped catalog, catalogs
 * that fail to load, PLC IDs and links to the local PLC, attribute conversions, and a
 * byte-scrambled file. They also check that loading works through a time-named temporary copy
 * without touching files that already use that name. The last test checks the name tables and the
 * shared factory instance.
 */
#include "model/PLCFactory.h"
#include "model/PLCNames.h"
#include "model/XmlDoc.h"
#include "platform/AtomicFile.h"
#include "platform/ModuleDir.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

namespace {

class PlcCatalogTest : public ::testing::Test {
protected:
    // The override makes LoadCatalog look in this test's folder. TearDown resets it with an empty
    // path so it does not carry into later tests.
    void SetUp() override { SetModuleDirOverride(m_dir.Path()); }
    void TearDown() override { SetModuleDirOverride(""); }

    // Loads a catalog made of `plcs` (the PLC elements) into a fresh factory.
    bool LoadPlcs(const std::string& plcs)
    {
        // Wraps the PLC elements in a Drivers root with SoftVersion 9, after a gb2312 declaration
        // that ends in CRLF, so each case only has to write its PLC elements.
        return LoadText("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Drivers SoftVersion=\"9\"><PLCS>" + plcs +
                        "</PLCS></Drivers>");
    }
    bool LoadText(const std::string& text)
    {
        // EXPECT rather than ASSERT because the helper returns a value: a failed write is still
        // recorded, and the load runs anyway.
        EXPECT_TRUE(WriteFileAtomically(m_dir.File("Factory.dll"), text));
        return m_factory.LoadCatalog();
    }
    const CPLCEntity& Plc(uint16_t id)
    {
        // Returned when the ID is missing. The failed EXPECT below reports the ID, and the
        // caller's field checks then compare against a default entity instead of dereferencing
        // null.
        static const CPLCEntity none;
        const auto plc = m_factory.FindPlc(id);
        EXPECT_TRUE(plc) << id;
        return plc ? *plc : none;
    }
    // Collects names in list order, so tests can check both content and sorting.
    static std::vector<std::string> TypeNames(const PlcRegisterList& list)
    {
        std::vector<std::string> names;
        for (const auto& r : list) {
            names.push_back(r->m_strTypeName);
        }
        return names;
    }
    size_t FilesInFolder() const
    {
        // Counts every entry in the temporary folder. Tests use it to show that no temporary copy
        // of the catalog is left behind.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}));
    }

    TempDir m_dir;
    CPLCFactory m_factory;
};

}  // namespace

TEST_F(PlcCatalogTest, LoadsTheShippedCatalog)
{
    // The catalog is copied from the source tree under the name the loader looks for in the
    // overridden module folder.
    std::filesystem::copy_file(std::string(TERVANA_SOURCE_DIR) + "/resources/Factory.dll", m_dir.File("Factory.dll"));
    ASSERT_TRUE(m_factory.LoadCatalog());
    EXPECT_EQ(FilesInFolder(), 1u);  // the temporary copy is gone
    EXPECT_EQ(m_factory.m_strSoftVersion, "2.1.0");
    ASSERT_EQ(m_factory.m_plcs.size(), 3u);

    const CPLCEntity& local = Plc(0);
    EXPECT_TRUE(local.IsLocal());
    EXPECT_TRUE(local.m_linkedPlcs.empty());
    // Each of the local PLC's three lists is expected to hold exactly one entry, and that entry is
    // flagged local.
    for (const PlcRegisterList* list : {&local.m_wires, &local.m_registers, &local.m_alarmWires}) {
        ASSERT_EQ(list->size(), 1u);
        EXPECT_TRUE(list->front()->m_bLocal);
    }

    const CPLCEntity& qm6 = Plc(1);
    EXPECT_EQ(qm6.m_strName, "QM-6 Modbus RTU");
    EXPECT_EQ(qm6.m_strProtocolFile, "ModbusRtu.ptc");
    EXPECT_EQ(qm6.m_nVersion, 3);
    ASSERT_EQ(qm6.m_linkedPlcs.size(), 1u);
    // The link is the same entity object that FindPlc returns, not a copy of it.
    EXPECT_EQ(qm6.m_linkedPlcs.front().get(), m_factory.FindPlc(0).get());
    EXPECT_EQ(qm6.m_nDefaultBaud, 38400);
    EXPECT_EQ(qm6.m_supportedBauds.size(), 6u);
    EXPECT_EQ(qm6.m_nDefaultBaudIndex, 3);
    EXPECT_EQ(qm6.m_nParity, 0);    // "none"
    EXPECT_EQ(qm6.m_nPortType, 2);  // "rs485"
    EXPECT_EQ(qm6.m_nDataBits, 1);
    EXPECT_EQ(qm6.m_station.minValue, 1);
    EXPECT_EQ(qm6.m_station.maxValue, 247);
    EXPECT_EQ(qm6.m_display.dataFormat, kDataFormatHex);
    EXPECT_EQ(qm6.m_display.maxValue, 255);
    EXPECT_EQ(TypeNames(qm6.m_wires), (std::vector<std::string>{"0X", "1X", "4X_Bit"}));
    EXPECT_EQ(TypeNames(qm6.m_registers), (std::vector<std::string>{"3X", "4X", "4X_Signed"}));
    EXPECT_EQ(TypeNames(qm6.m_alarmWires), (std::vector<std::string>{"AL1", "AL2"}));

    // The third wire in type-name order is 4X_Bit.
    const CPLCRegister& bit = *qm6.m_wires[2];
    EXPECT_EQ(bit.m_nKind, kRegisterWire);
    EXPECT_EQ(bit.m_nTypeValue, 4);
    EXPECT_EQ(bit.m_nAccessMode, kAccessAll);
    // The expression text is kept exactly as written in the catalog.
    EXPECT_EQ(bit.m_addr.expression, "保持寄存器位");
    EXPECT_TRUE(bit.m_subAddr.visible);
    EXPECT_EQ(bit.m_subAddr.maxValue, 15);
    EXPECT_EQ(bit.m_shiftAddr.dataFormat, kDataFormatOct);
    EXPECT_EQ(bit.m_shiftAddr.maxValue, 15);  // octal 17
    EXPECT_EQ(bit.m_shiftAddr.incDelta, 2);
    EXPECT_FALSE(bit.m_bLocal);

    const CPLCRegister& input = *qm6.m_registers[0];
    EXPECT_EQ(input.m_nKind, kRegisterReg);
    EXPECT_EQ(input.m_nTypeValue, 3);  // "03" is octal
    EXPECT_EQ(input.m_nBitWidth, 16);
    EXPECT_TRUE(input.m_bHasRegNums);
    // RegNumList is split on bars into one byte per entry.
    EXPECT_EQ(input.m_regNums, (std::vector<uint8_t>{1, 2, 4}));
    // An alarm wire's address range runs up to the full 16-bit maximum.
    EXPECT_EQ(qm6.m_alarmWires[0]->m_addr.maxValue, 0xFFFF);

    const CPLCEntity& ascii = Plc(2);
    EXPECT_EQ(ascii.m_nParity, 2);
    EXPECT_EQ(ascii.m_nStopBits, 1);
    EXPECT_EQ(ascii.m_nDataBits, 0);
    EXPECT_EQ(ascii.m_nPortType, 1);
    EXPECT_EQ(ascii.m_station.maxValue, 0xF7);
}

TEST_F(PlcCatalogTest, CatalogsThatCannotBeReadLeaveItEmpty)
{
    // Nothing has been written yet, so the folder holds no catalog file.
    EXPECT_FALSE(m_factory.LoadCatalog());  // no file
    // XML cut off before its elements close fails to parse.
    EXPECT_FALSE(LoadText("<?xml version=\"1.0\"?><Drivers><PLCS>"));
    EXPECT_FALSE(LoadText("<?xml version=\"1.0\"?><Other/>"));
    // Neither failure above changed the version, so it still holds the value a fresh factory
    // starts with.
    EXPECT_EQ(m_factory.m_strSoftVersion, "1.0");
    EXPECT_FALSE(LoadText("<?xml version=\"1.0\"?><Drivers SoftVersion=\"3\"/>"));
    EXPECT_EQ(m_factory.m_strSoftVersion, "3");  // set before PLCS was found missing
    EXPECT_TRUE(m_factory.m_plcs.empty());
    // The failed loads leave only the catalog file itself in the folder.
    EXPECT_EQ(FilesInFolder(), 1u);

    // An empty PLCS element is a successful load. With no SoftVersion attribute, the version
    // becomes the empty string rather than keeping "3".
    EXPECT_TRUE(LoadText("<?xml version=\"1.0\"?><Drivers><PLCS/></Drivers>"));
    EXPECT_EQ(m_factory.m_strSoftVersion, "");
    EXPECT_TRUE(m_factory.m_plcs.empty());
}

TEST_F(PlcCatalogTest, PlcIdsAndLocalLinks)
{
    ASSERT_TRUE(LoadPlcs("<PLC ID='3' Name='early'/>"
                         "<PLC ID='0' Name='Local'><Wires><Wire TypeName='w'/></Wires></PLC>"
                         "<PLC Name='no id'/><PLC ID='' Name='empty id'/>"
                         "<PLC ID='1' Name='first'/><PLC ID='1' Name='second'/>"
                         "<PLC ID='5' Name='LOCAL'/><PLC ID='0x10' Name='hex'/>"));
    // Eight PLC elements give four entities. The two without a usable ID are dropped, the second
    // ID 1 replaces the first, and ID 0x10 replaces the entity at ID 0. What remains is IDs 0, 1,
    // 3 and 5.
    EXPECT_EQ(m_factory.m_plcs.size(), 4u);
    EXPECT_EQ(Plc(1).m_strName, "second");
    EXPECT_EQ(Plc(1).m_linkedPlcs.size(), 1u);
    EXPECT_TRUE(Plc(3).m_linkedPlcs.empty());  // read before the local PLC
    EXPECT_TRUE(Plc(5).m_linkedPlcs.empty());
    EXPECT_EQ(Plc(0).m_strName, "hex");  // ID 0x10 reads as 0 and replaces the local PLC
    // The first PLC with ID 1 was linked when the original local PLC still held ID 0. The link
    // keeps that entity alive, with its local wire, after the map entry is replaced.
    EXPECT_EQ(Plc(1).m_linkedPlcs.front()->m_strName, "Local");  // the link keeps what it linked
    EXPECT_TRUE(Plc(1).m_linkedPlcs.front()->m_wires.front()->m_bLocal);
}

TEST_F(PlcCatalogTest, ConversionsOfAttributes)
{
    ASSERT_TRUE(LoadPlcs(
        "<PLC ID='7' Verison='300'>"
        "<Display Visible='true' DataFormat='dec'/>"
        "<Communication DefaultBaud='19200' SupportedBaud='4800|9600|19200' Parity='odd' DataBits='07'"
        " StopBits='2' COMMType='RS9'/>"
        "<Station Visible='no' DataFormat='hex' MinValue='1F' MaxValue='FF' DefaultValue='100'/>"
        "<Wires><Wire TypeName='w' TypeValue='010'><RegNum RegNumList='1'/><Addr MinValue='-1'/></Wire>"
        "<Wire TypeName='b'/><Wire TypeName='A'/><Wire TypeName='c'/><Wire TypeName='a'/></Wires>"
        "<Regs><Reg TypeName='r' TypeValue='10H' OptMode='om_write' BitWidth='' AddrInc='260'>"
        "<ShiftAddr Visible='TRUE'/><Addr DataFormat='HEX' MaxValue='12345' IncDelta='3'/>"
        "<RegNum RegNumList='1||300|'/></Reg></Regs>"
        "</PLC>"));
    const CPLCEntity& plc = Plc(7);
    // 300 is 0x12C; its low byte 0x2C is 44.
    EXPECT_EQ(plc.m_nVersion, 44);  // low 8 bits
    // The default baud's position in the supported list, counting from 0: 19200 in 4800|9600|19200
    // gives 2.
    EXPECT_EQ(plc.m_nDefaultBaudIndex, 2);
    EXPECT_EQ(plc.m_nParity, 1);
    EXPECT_EQ(plc.m_nDataBits, 0);  // "07" matches neither name
    // Stop bits "2" becomes 1, matching ParseStopBitsName("2") in the text helper tests.
    EXPECT_EQ(plc.m_nStopBits, 1);
    EXPECT_EQ(plc.m_nPortType, 0);
    EXPECT_FALSE(plc.m_station.visible);
    EXPECT_EQ(plc.m_station.dataFormat, kDataFormatHex);
    // MinValue and MaxValue are read in the Station's hex format: 1F is 31 and FF is 255.
    EXPECT_EQ(plc.m_station.minValue, 31);
    EXPECT_EQ(plc.m_station.maxValue, 255);
    EXPECT_EQ(plc.m_station.defaultValue, 0);  // hex 100 cut to 8 bits
    EXPECT_FALSE(plc.m_display.visible);       // Display came before Station: not read
    // Five Wire elements give four names in sorted order; no entry for 'a' is expected beside 'A'.
    EXPECT_EQ(TypeNames(plc.m_wires), (std::vector<std::string>{"A", "b", "c", "w"}));

    const CPLCRegister& reg = *plc.m_registers.at(0);
    // An H suffix marks hex, so 10H is 16.
    EXPECT_EQ(reg.m_nTypeValue, 16);
    // The lowercase om_write is expected to match the access-mode table entry for writing.
    EXPECT_EQ(reg.m_nAccessMode, kAccessWrite);
    EXPECT_EQ(reg.m_nBitWidth, 1);  // empty keeps the default
    // AddrInc 260 keeps its low 8 bits: 260 - 256 = 4.
    EXPECT_EQ(reg.m_nAddrInc, 4);
    EXPECT_FALSE(reg.m_shiftAddr.visible);  // a Reg has no ShiftAddr
    EXPECT_EQ(reg.m_addr.maxValue, 0x2345);  // hexadecimal 12345 cut to 16 bits
    EXPECT_EQ(reg.m_addr.incDelta, 3);
    // '1||300|' splits into "1", "", "300" and "". The empty pieces become 0 and 300 keeps its low
    // byte, 44.
    EXPECT_EQ(reg.m_regNums, (std::vector<uint8_t>{1, 0, 44, 0}));

    const CPLCRegister& wire = *plc.m_wires.at(3);
    // After sorting, index 3 is the wire 'w'. Its TypeValue '010' has a leading zero, so it reads
    // as octal 8.
    EXPECT_EQ(wire.m_nTypeValue, 8);
    EXPECT_FALSE(wire.m_bHasRegNums);  // a Wire has no RegNum
    // MinValue -1 wraps to 0xFFFF in the 16-bit field.
    EXPECT_EQ(wire.m_addr.minValue, 0xFFFF);
}

TEST_F(PlcCatalogTest, ScrambledCatalogLoads)
{
    std::string text = "<?xml version='1.0' encoding='gb2312'?><Drivers SoftVersion='s'><PLCS><PLC ID='4' Name='\xC9\xE8\xB1\xB8'/></PLCS></Drivers>";
    for (char& c : text) {
        // XORs every byte with the scramble key, so the file on disk is not plain XML.
        c = static_cast<char>(static_cast<unsigned char>(c) ^ kXmlScrambleKey);
    }
    ASSERT_TRUE(WriteFileAtomically(m_dir.File("Factory.dll"), text));
    ASSERT_TRUE(m_factory.LoadCatalog());
    EXPECT_EQ(Plc(4).m_strName, "设备");
}

TEST_F(PlcCatalogTest, AFileWithTheTemporaryNameIsLeftAloneAndAnotherNameTaken)
{
    ASSERT_TRUE(WriteFileAtomically(m_dir.File("Factory.dll"),
                                    "<?xml version=\"1.0\"?><Drivers><PLCS><PLC ID=\"4\"/></PLCS></Drivers>"));
    // Occupy the names of this second and the next two.
    std::vector<std::string> occupied;
    // Temporary names are built from local time as hour_minute_second.dll. Filling the names for
    // now, now+1 and now+2 covers a load that starts in any of those three seconds.
    const std::time_t now = std::time(nullptr);
    for (int i = 0; i < 3; ++i) {
        const std::time_t t = now + i;
        std::tm local{};
        localtime_r(&t, &local);
        char name[32];
        // Hours are printed with %04d, so this matches that exact name form.
        std::snprintf(name, sizeof name, "%04d_%02d_%02d.dll", local.tm_hour, local.tm_min, local.tm_sec);
        occupied.push_back(m_dir.File(name));
        ASSERT_TRUE(WriteFileAtomically(occupied.back(), "user data"));
    }
    // With its usual names taken, the loader is expected to pick another name and leave every
    // occupied file as it was.
    ASSERT_TRUE(m_factory.LoadCatalog());
    EXPECT_TRUE(m_factory.FindPlc(4));
    for (const std::string& path : occupied) {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(bytes, "user data");
    }
    // The three user files and the catalog remain; the copy under the other name has been removed.
    EXPECT_EQ(FilesInFolder(), 1u + occupied.size());  // the copy under the other name is gone
}

TEST(PlcNames, Tables)
{
    EXPECT_EQ(FindNameIndex(g_DataFormatNames, "DEC_SIGN"), kDataFormatDecSign);
    EXPECT_EQ(FindNameIndex(g_AccessModeNames, "OM_READWRITE"), kAccessReadWrite);
    // A name missing from the table gives -1.
    EXPECT_EQ(FindNameIndex(g_ParityNames, "MARK"), -1);
    // Each call returns the same instance.
    EXPECT_EQ(GetPLCFactory(), GetPLCFactory());
    // The tests above load into their own factories, so the shared instance still holds its
    // starting version.
    EXPECT_EQ(GetPLCFactory()->m_strSoftVersion, "1.0");
}
