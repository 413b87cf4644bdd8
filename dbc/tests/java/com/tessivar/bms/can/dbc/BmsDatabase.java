package com.tessivar.bms.can.dbc;

/** A DBC written the way CANdb++ writes one, holding every section the reader knows. */
final class BmsDatabase {
  private BmsDatabase() {}

  static final String TEXT = """
      VERSION "1.4"


      NS_ :\s
      \tNS_DESC_
      \tCM_
      \tBA_DEF_
      \tBA_
      \tVAL_
      \tCAT_DEF_
      \tBA_DEF_DEF_
      \tVAL_TABLE_
      \tSIG_VALTYPE_
      \tBO_TX_BU_
      \tSG_MUL_VAL_

      BS_:

      BU_: BMS Charger Logger


      VAL_TABLE_ ContactorStates 0 "Open" 1 "Precharge" 2 "Closed" 3 "Welded" ;

      BO_ 768 PackStatus: 8 BMS
       SG_ PackVoltage : 7|16@0+ (0.1,0) [0|1000] "V" Charger,Logger
       SG_ PackCurrent : 16|16@1- (-0.05,0) [-1600|1600] "A" Charger
       SG_ StateOfCharge : 39|8@0+ (0.5,0) [0|100] "%" Logger
       SG_ Contactor : 41|2@1+ (1,0) [0|3] "" Charger
       SG_ Balancing : 63|1@1+ (1,0) [0|1] "" Logger

      BO_ 769 CellVoltages: 8 BMS
       SG_ Module M : 0|8@1+ (1,0) [0|15] "" Logger
       SG_ Cell1_M0 m0 : 8|16@1+ (0.001,0) [0|5] "V" Logger
       SG_ Cell1_M1 m1 : 8|16@1+ (0.001,0) [0|5] "V" Logger
       SG_ MaxTemp : 56|8@1- (1,40) [-40|125] "°C" Logger

      BO_ 770 Diagnostics: 8 BMS
       SG_ Page M : 0|4@1+ (1,0) [0|0] "" Logger
       SG_ Group m1M : 4|4@1+ (1,0) [0|0] "" Logger
       SG_ FaultCode m0 : 8|16@1+ (1,0) [0|0] "" Logger
       SG_ Detail : 24|8@1+ (1,0) [0|0] "" Logger
       SG_ Serial m2 : 32|32@1+ (1,0) [0|0] "" Logger

      BO_ 2175520239 Extended: 8 Charger
       SG_ Energy : 0|64@1+ (1,0) [0|0] "Wh" BMS

      BO_ 771 Measurements: 8 BMS
       SG_ Temperature : 0|32@1- (1,0) [0|0] "°C" Logger
       SG_ Efficiency : 39|32@0- (1,0) [0|0] "" Logger

      BO_ 773 Insulation: 8 BMS
       SG_ Resistance : 7|64@0- (1000,0) [0|0] "Ohm" Logger

      BO_ 2566844926 CCVS: 8 Charger
       SG_ WheelSpeed : 8|16@1+ (0.00390625,0) [0|250.996] "km/h" BMS

      BO_ 2565810711 ChargerCommand: 8 Charger
       SG_ RequestedCurrent : 0|16@1+ (0.1,0) [0|500] "A" BMS

      BO_ 772 ChargerLimits: 4 Charger
       SG_ MaxVoltage : 0|16@1+ (0.1,0) [0|1000] "V" BMS
       SG_ MaxCurrent : 16|16@1+ (0.1,0) [0|500] "A" BMS

      BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX
       SG_ Unused : 0|8@1+ (1,0) [0|0] "" Vector__XXX

      BO_TX_BU_ 772 : Logger,BMS;

      EV_ Ambient: 0 [0|0] "" 0 1 DUMMY_NODE_VECTOR0 Vector__XXX;

      CM_ "Battery pack of the test bench; \\"quoted\\" text.";
      CM_ BU_ BMS "Battery management system";
      CM_ BO_ 768 "Pack summary,
      sent every 100 ms";
      CM_ SG_ 768 PackCurrent "Positive when discharging";
      CM_ SG_ 3221225472 Unused "placeholder signal";
      BA_DEF_ BO_  "GenMsgCycleTime" INT 0 65535;
      BA_DEF_ SG_  "GenSigStartValue" INT 0 2147483647;
      BA_DEF_ BO_  "VFrameFormat" ENUM  "StandardCAN","ExtendedCAN","reserved","J1939PG";
      BA_DEF_  "BusType" STRING ;
      BA_DEF_DEF_  "GenMsgCycleTime" 0;
      BA_DEF_DEF_  "GenSigStartValue" 0;
      BA_DEF_DEF_  "VFrameFormat" "StandardCAN";
      BA_DEF_DEF_  "BusType" "CAN";
      BA_ "BusType" "CAN";
      BA_ "GenMsgCycleTime" BO_ 768 100;
      BA_ "GenMsgCycleTime" BO_ 772 1000;
      BA_ "GenSigStartValue" SG_ 772 MaxVoltage 4000;
      BA_ "VFrameFormat" BO_ 2566844926 3;
      BA_ "VFrameFormat" BO_ 2565810711 3;
      BA_ "VFrameFormat" BO_ 2175520239 1;
      BA_ "GenSigStartValue" SG_ 3221225472 Unused 1;
      VAL_ 768 Contactor 0 "Open" 1 "Precharge" 2 "Closed" 3 "Welded" ;
      VAL_ 3221225472 Unused 0 "Zero" ;
      SIG_VALTYPE_ 771 Temperature : 1;
      SIG_VALTYPE_ 771 Efficiency : 1;
      SIG_VALTYPE_ 773 Resistance : 2;
      SIG_GROUP_ 768 Summary 1 : PackVoltage StateOfCharge;
      SG_MUL_VAL_ 770 Group Page 1-1;
      SG_MUL_VAL_ 770 FaultCode Group 2-3, 5-5;
      SG_MUL_VAL_ 770 Serial Page 2-4;
      """;

  static CanDatabase load() throws DbcFormatException {
    return CanDatabase.parse(TEXT, "bms.dbc");
  }
}
