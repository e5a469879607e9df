// Numbers of the texts in res/strings.txt.
#pragma once

namespace vaultine::text {

// Product name
inline constexpr int kStrProductName = 1001;

// Tool tips of the main window's tabs
inline constexpr int kStrTipWizards = 1111;
// These four tips follow the order of the main window's tabs 1700 to 1703, 589 apart: 1701 - 589 =
// 1112. The other groups of tips lie at other distances from their tabs.
inline constexpr int kStrTipSettings = 1112;
inline constexpr int kStrTipView = 1113;
inline constexpr int kStrTipInfo = 1114;

// Tool tips of the Add Items dialog's filter tabs
inline constexpr int kStrTipFilterName = 1131;
// The filter tips keep the order Name, Date, Size, Attrib of the tabs 1610 to 1613, 479 apart. A
// change of order on one side needs the same on the other.
inline constexpr int kStrTipFilterDate = 1132;
inline constexpr int kStrTipFilterSize = 1133;
inline constexpr int kStrTipFilterAttrib = 1134;

// Tool tips of the settings dialogs' tabs: Encryption Settings from 1140, Decryption Settings from
// 1145, Wipe Settings from 1150, View Login Password 1155, Key File 1156
inline constexpr int kStrTipEncSettings = 1140;
// The five encryption tips pair with the tabs 1614 to 1618, 474 apart.
inline constexpr int kStrTipEncFiles = 1141;
inline constexpr int kStrTipEncOutput = 1142;
inline constexpr int kStrTipEncAlgorithms = 1143;
inline constexpr int kStrTipEncKeys = 1144;
// The decryption tips begin right after 1144, so a sixth encryption tip would have to go
// elsewhere. Their distance to the tabs 1619 to 1621 is 474 too.
inline constexpr int kStrTipDecSettings = 1145;
inline constexpr int kStrTipDecFiles = 1146;
inline constexpr int kStrTipDecOutput = 1147;
// The numbers 1148 and 1149 are passed over here, while the tabs have no such gap. The distance to
// the tab therefore drops to 472: 1622 - 1150.
inline constexpr int kStrTipWipeSettings = 1150;
inline constexpr int kStrTipWipeFiles = 1151;
// After another gap the distance is 469: 1624 - 1155. No single offset leads from every tab to its
// tip, so each pair has to be named.
inline constexpr int kStrTipLogin = 1155;
inline constexpr int kStrTipKeyFile = 1156;

// Tool tip of the log viewer's tab
inline constexpr int kStrTipLogView = 1160;

// Tool tips of the registry dialog's tabs
inline constexpr int kStrTipRegView = 1175;
// The registry tips lie 456 below their tabs: 1632 - 456 = 1176.
inline constexpr int kStrTipRegExport = 1176;
inline constexpr int kStrTipRegImport = 1177;

// Filter tabs of the Add Items dialog
inline constexpr int kStrTabFilterName = 1610;
// The numbers 1610 to 1625 form one unbroken run shared by the filter tabs and the settings tabs.
// A fifth filter tab has no room here, because 1614 is already a settings tab.
inline constexpr int kStrTabFilterDate = 1611;
inline constexpr int kStrTabFilterSize = 1612;
inline constexpr int kStrTabFilterAttrib = 1613;

// Tabs of the settings dialogs
inline constexpr int kStrTabEncSettings = 1614;
inline constexpr int kStrTabEncFiles = 1615;
inline constexpr int kStrTabEncOutput = 1616;
inline constexpr int kStrTabEncAlgorithms = 1617;
inline constexpr int kStrTabEncKeys = 1618;
// Decryption shares only the first three places with encryption: settings, files, output. The next
// number, 1622, is the first wipe tab and not an algorithms tab.
inline constexpr int kStrTabDecSettings = 1619;
inline constexpr int kStrTabDecFiles = 1620;
inline constexpr int kStrTabDecOutput = 1621;
inline constexpr int kStrTabWipeSettings = 1622;
inline constexpr int kStrTabWipeFiles = 1623;
inline constexpr int kStrTabLogin = 1624;
inline constexpr int kStrTabKeyFile = 1625;

// Tab of the log viewer and tabs of the registry dialog
inline constexpr int kStrTabLogView = 1630;
// The log viewer has 1630 to itself; the registry dialog's tabs start here, one later.
inline constexpr int kStrTabRegView = 1631;
inline constexpr int kStrTabRegExport = 1632;
inline constexpr int kStrTabRegImport = 1633;

// Tabs of the main window
inline constexpr int kStrTabWizards = 1700;
inline constexpr int kStrTabSettings = 1701;
inline constexpr int kStrTabView = 1702;
inline constexpr int kStrTabInfo = 1703;

// File dialogs of the encryption wizard and its settings
inline constexpr int kStrFilterEncList = 1708;
// The filter and titles of this dialog are not neighbours: 1708, then 1714 and 1715. The
// decryption and wipe lists do have theirs in a row, 1782 to 1784 and 1798 to 1800, so counting on
// from the filter works there and not here.
inline constexpr int kStrTitleOpenEncList = 1714;
inline constexpr int kStrTitleSaveEncList = 1715;
inline constexpr int kStrFilterVaultine = 1717;
inline constexpr int kStrTitleSelectVaultine = 1718;

// Messages and key length labels
inline constexpr int kStrEnterOutputName = 1720;
// The labels go by place, not by length: 1721 + 8 would be 1729, but the label for 8 is 1722. A
// length has to be turned into a place from 0 to 4 first.
inline constexpr int kStrKeyLength0 = 1721;
inline constexpr int kStrKeyLength8 = 1722;
inline constexpr int kStrKeyLength16 = 1723;
inline constexpr int kStrKeyLength24 = 1724;
// Dividing the length by 8 gives the place up to 24 (24 / 8 = 3, so 1724) but not here: 56 / 8 = 7
// would lead to 1728, which is no label.
inline constexpr int kStrKeyLength56 = 1725;
inline constexpr int kStrAskAbortThread = 1748;

// File dialogs of the decryption and wipe wizards
inline constexpr int kStrDecryptionListFilter = 1782;
inline constexpr int kStrTitleOpenDecList = 1783;
// This is the save title of its group under a name of another pattern, so a search for
// kStrTitleSave does not find it.
inline constexpr int kStrEncryptedListSaveTitle = 1784;
inline constexpr int kStrFilterWipeList = 1798;
inline constexpr int kStrTitleOpenWipeList = 1799;
inline constexpr int kStrTitleSaveWipeList = 1800;

// Add Items dialog
inline constexpr int kStrAddCaptionEncrypt = 1804;
// The captions go encrypt, decrypt, wipe. The folder browsers 1827 to 1829 repeat that order 23
// further on: 1805 + 23 = 1828.
inline constexpr int kStrAddCaptionDecrypt = 1805;
inline constexpr int kStrAddCaptionWipe = 1806;
inline constexpr int kStrFilterFlt = 1809;
inline constexpr int kStrTitleLoadFilter = 1810;
inline constexpr int kStrTitleSaveFilter = 1811;
inline constexpr int kStrContentsOf = 1812;

// Keys and key files
inline constexpr int kStrKeyLengthFmt = 1813;
// Not to be mixed up with kErrKeysNotSame, 2569. Only that one is in the list of failure numbers.
inline constexpr int kStrKeysDoNotMatch = 1814;
inline constexpr int kStrFilterKeyFile = 1815;
inline constexpr int kStrTitleDefaultKeyFile = 1816;
inline constexpr int kStrTitleNewKeyFile = 1817;
inline constexpr int kStrFilterAllFiles = 1818;
inline constexpr int kStrTitleKeyDataFile = 1819;

// Text of a button while a listing runs
inline constexpr int kStrCancel = 1820;

// Start and stop lines of the program log
inline constexpr int kStrProgramStarted = 1825;
inline constexpr int kStrProgramStopped = 1826;

// Folder browsers
inline constexpr int kStrBrowseAddFolderEnc = 1827;
inline constexpr int kStrBrowseAddFolderDec = 1828;
inline constexpr int kStrBrowseAddFolderWipe = 1829;
inline constexpr int kStrKbFree = 1830;

// Key slot names, shown as captions of the key editors
inline constexpr int kStrSlotDesEcb = 1831;
// The slots take ECB and CBC in turn within each order: EDE at 1834 and 1835, EEE at 1836 and
// 1837. The encryption lines from 6408 on go ECB EDE, ECB EEE, CBC EDE, CBC EEE instead, so a
// slot's place must not be used as an index into them.
inline constexpr int kStrSlotDesCbc = 1832;
// The vector's slot stands among those of the ciphers and shifts the ones after it by a place:
// kStrSlotBfEcb is the eighth slot but only the seventh cipher and mode.
inline constexpr int kStrSlotCbcIv = 1833;
inline constexpr int kStrSlotDes3EcbEde = 1834;
inline constexpr int kStrSlotDes3CbcEde = 1835;
inline constexpr int kStrSlotDes3EcbEee = 1836;
inline constexpr int kStrSlotDes3CbcEee = 1837;
inline constexpr int kStrSlotBfEcb = 1838;
inline constexpr int kStrSlotBfCbc = 1839;
// The slot names end at 1839 and 1840 is passed over, so this text is not a tenth slot.
inline constexpr int kStrDifferentKeys = 1841;

// Login key change and registry export
inline constexpr int kStrLogAboutChangingLoginKey = 1855;
inline constexpr int kStrFilterReg = 1856;
inline constexpr int kStrTitleExportReg = 1857;
inline constexpr int kStrTitleImportReg = 1858;

// Questions, file dialogs of the log file and the mail confirmation
inline constexpr int kStrAskCreateFolder = 1887;
inline constexpr int kStrLogFilesFilter = 1888;
inline constexpr int kStrLogFileSaveTitle = 1889;
inline constexpr int kStrUpdateRegistryKey = 1892;
inline constexpr int kStrTitleDefaultLogFile = 1896;
inline constexpr int kStrMailSent = 1899;

// File dialog of the update download, folder browser titles and confirmations
inline constexpr int kStrFilterExe = 1924;
inline constexpr int kStrTitleSaveInstall = 1925;
inline constexpr int kStrTitleDecOutputFolder = 1928;
inline constexpr int kStrTitleEncTempFolder = 1929;
inline constexpr int kStrTitleDecTempFolder = 1930;
inline constexpr int kStrLoginKeyChanged = 1931;
// The counterpart for an import is kStrRegistryImported, which stands near the end of this list
// with the number 6208.
inline constexpr int kStrRegistryExported = 1932;
inline constexpr int kStrEnterInputName = 1934;

// Combo box lists: the entries in order, separated by \000; an entry's index is the stored code
inline constexpr int kStrComboLogLevel = 1935;
// Since the index of an entry is what gets stored, the order inside these texts is part of the
// stored data. Swapping two entries gives stored codes another meaning; a new entry belongs at the
// end.
inline constexpr int kStrComboEncryptionType = 1936;
inline constexpr int kStrComboEncryptionMode = 1937;
inline constexpr int kStrComboEncryptionOrder = 1938;
inline constexpr int kStrComboModeReplace = 1940;
// Three lists hold such modes: replace at 1940, overwrite here and the decryption one at 1944. The
// last is spelled OverWrite with a capital W, so search for these names without regard to case.
inline constexpr int kStrComboModeOverwrite = 1941;
inline constexpr int kStrComboCreateFolder = 1942;
inline constexpr int kStrComboRestoreFileTime = 1943;
inline constexpr int kStrComboModeOverWriteDec = 1944;
inline constexpr int kStrComboThreadLevel = 1945;

// Question captions
inline constexpr int kStrConfirmFolderCreation = 1946;

// Failure messages; the last-error number of a failed operation is one of these
inline constexpr int kErrCreateFileWrite = 2000;
// With 2000 this is one of the two numbers SaveFilterToFile reports, so changing either changes
// what its callers see.
inline constexpr int kErrWriteFile = 2001;
inline constexpr int kErrDeleteFile = 2002;
inline constexpr int kErrThreadFailed = 2003;
inline constexpr int kErrThreadAbandoned = 2004;
inline constexpr int kErrGetExitCodeThread = 2006;
// ReadFilterFile fails with this number when reading goes wrong and with 2014 when the file cannot
// be opened to read.
inline constexpr int kErrReadFile = 2007;
inline constexpr int kErrGlobalAlloc = 2008;
inline constexpr int kErrGetTempPath = 2009;
inline constexpr int kErrGetFileSize = 2010;
inline constexpr int kErrGetTempFileName = 2011;
inline constexpr int kErrSetFilePointer = 2012;
inline constexpr int kErrCopyFile = 2013;
// Opening a file has two numbers, 2000 for writing and this one for reading, so the message can
// tell which side of the work failed.
inline constexpr int kErrCreateFileRead = 2014;
inline constexpr int kErrGetFileTime = 2015;
inline constexpr int kErrGetFileAttributes = 2016;
inline constexpr int kErrFopen = 2017;
// Writing has several failure numbers: 2001, this one and 2557 for gz files. Code that wants to
// know whether a write failed has to look for each of them.
inline constexpr int kErrFwrite = 2018;
inline constexpr int kErrFclose = 2019;
inline constexpr int kErrFread = 2020;
inline constexpr int kErrSetFileTime = 2021;
inline constexpr int kErrFindFirstFile = 2026;
inline constexpr int kErrSetFileAttributes = 2027;
inline constexpr int kErrRegCreateKey = 2034;
inline constexpr int kErrRegSetValue = 2035;
inline constexpr int kErrRegOpenKey = 2036;
inline constexpr int kErrRegQueryValue = 2037;
inline constexpr int kErrMapiAddress = 2038;
inline constexpr int kErrMapiSendMail = 2039;
inline constexpr int kErrCreateDirectory = 2040;
inline constexpr int kErrInternetReadFile = 2044;
inline constexpr int kErrInternetOpenUrl = 2045;
inline constexpr int kErrInternetOpen = 2046;
inline constexpr int kErrInternetSetFilePointer = 2047;
// The failure numbers go on here after a gap; 2048 to 2549 have no name in this list. Further
// failures stand among the texts from 6003 upwards, so a test for the 2000s does not catch them
// all.
inline constexpr int kErrHeaderSum = 2550;
inline constexpr int kErrUnknownEncryptionType = 2551;
inline constexpr int kErrUnknownCompressionType = 2552;
inline constexpr int kErrSharingViolation = 2553;
inline constexpr int kErrGzopen = 2554;
inline constexpr int kErrGzread = 2555;
inline constexpr int kErrGzclose = 2556;
inline constexpr int kErrGzwrite = 2557;
inline constexpr int kErrRandomDataTooSmall = 2558;
// For a filter file this means that the body does not give the checksum in its first line. A file
// without the right layout gives 6653 instead; in both cases the caller's set stays as it was.
inline constexpr int kErrCrc = 2559;
inline constexpr int kErrCannotCreateSfx = 2561;
inline constexpr int kErrKeyCountInvalid = 2562;
inline constexpr int kErrKeyCountTooLarge = 2563;
inline constexpr int kErrWrongLoginKey = 2567;
inline constexpr int kErrKeyLengthRange = 2568;
inline constexpr int kErrKeysNotSame = 2569;
inline constexpr int kErrKeyNonAlpha = 2572;
// The 2000s end with kErrUserAbort, which has no text. Code that shows a message for a failure
// number has to sort that one out before it loads a string.
inline constexpr int kErrNoRecipient = 2579;
// The user aborted the job; this number has no text
inline constexpr int kErrUserAbort = 2581;

// Start-up and shutdown
// The version line: second line of the log, mail note, internet agent name
inline constexpr int kStrVersionLine = 6000;
// From 6000 on the sections begin at round hundreds: 6100 main window, 6200 registry, 6300 keys,
// 6400 containers, 6500 jobs. 6003 belongs to this section but stands near the end of the list.
inline constexpr int kStrFirstRunCancelled = 6001;
inline constexpr int kStrFirstRunCancelledCaption = 6002;

// Texts shared by many windows: buttons, menu items, message box captions
inline constexpr int kStrOk = 6020;
// The plain twin is not beside it: kStrCancel is 1820. For Yes and No both forms are here, 6024 to
// 6027. The forms are separate texts, so new wording has to be entered in each.
inline constexpr int kStrCancelAmp = 6021;
inline constexpr int kStrAbout = 6022;
inline constexpr int kStrHelp = 6023;
inline constexpr int kStrYesAmp = 6024;
inline constexpr int kStrNoAmp = 6025;
inline constexpr int kStrYes = 6026;
inline constexpr int kStrNo = 6027;
// Caption of information boxes
inline constexpr int kStrCaptionInfo = 6028;
inline constexpr int kStrLogin = 6029;
inline constexpr int kStrBrowse = 6030;
// Browse has four numbers: 6030, this one, 6032 and kStrBrowseW at 6831. Changing one leaves the
// buttons that use the others as they are.
inline constexpr int kStrBrowseAmp = 6031;
// Browse buttons of the settings pages
inline constexpr int kStrBrowseSpaced = 6032;
inline constexpr int kStrDefaultsAmp = 6033;
inline constexpr int kStrSaveAmp = 6034;
inline constexpr int kStrApplyAmp = 6035;
inline constexpr int kStrAbort = 6036;
inline constexpr int kStrAbortAmp = 6037;
inline constexpr int kStrHexAmp = 6038;
// One letter away from kStrDefaultsAmp, 6033. The wrong one compiles just as well and shows up
// only on the screen.
inline constexpr int kStrDefaultAmp = 6039;
inline constexpr int kStrHex = 6040;
inline constexpr int kStrDefault = 6041;
// The forms of these two words without Amp are in the section on keys: kStrHexadecimal at 6364 and
// kStrAscii at 6365.
inline constexpr int kStrHexadecimalAmp = 6042;
inline constexpr int kStrAsciiAmp = 6043;
inline constexpr int kStrHexViewAmp = 6044;
inline constexpr int kStrAsciiViewAmp = 6045;
inline constexpr int kStrKeyLabel = 6046;
inline constexpr int kStrEncryptAmp = 6047;
inline constexpr int kStrDecryptAmp = 6048;
inline constexpr int kStrWipeAmp = 6049;
inline constexpr int kStrOptionsAmp = 6050;

// Main window, tab pages and About box
inline constexpr int kStrAboutAmp = 6100;
inline constexpr int kStrExitAmp = 6101;
inline constexpr int kStrHelpAmp = 6102;
inline constexpr int kStrBtnEncryptionWizard = 6103;
// A description directly follows its button: 6103 with 6104, and so on in pairs up to 6119 with
// 6120. In that stretch the buttons are odd and the descriptions even.
inline constexpr int kStrDescEncryptionWizard = 6104;
inline constexpr int kStrBtnDecryptionWizard = 6105;
inline constexpr int kStrDescDecryptionWizard = 6106;
inline constexpr int kStrBtnWipeWizard = 6107;
inline constexpr int kStrDescWipeWizard = 6108;
inline constexpr int kStrBtnEncryptionSettings = 6109;
inline constexpr int kStrDescEncryptionSettings = 6110;
inline constexpr int kStrBtnDecryptionSettings = 6111;
inline constexpr int kStrDescDecryptionSettings = 6112;
inline constexpr int kStrBtnWipeSettings = 6113;
inline constexpr int kStrDescWipeSettings = 6114;
inline constexpr int kStrBtnLoginPassword = 6115;
inline constexpr int kStrDescLoginPassword = 6116;
inline constexpr int kStrBtnKeyFile = 6117;
inline constexpr int kStrDescKeyFile = 6118;
inline constexpr int kStrBtnViewLogFile = 6119;
inline constexpr int kStrDescViewLogFile = 6120;
// The exception to the pairs. The description of this button is kStrDescViewRegistry, 6140, near
// the end of the list; 6121 + 1 is already the next button.
inline constexpr int kStrBtnViewRegistry = 6121;
// From here the pairs start on even numbers, because the button before has only one: 6122 is a
// button and 6123 its description, up to 6128 and 6129.
inline constexpr int kStrBtnHelpContents = 6122;
inline constexpr int kStrDescHelpContents = 6123;
inline constexpr int kStrBtnOrderForm = 6124;
inline constexpr int kStrDescOrderForm = 6125;
inline constexpr int kStrBtnBugReport = 6126;
inline constexpr int kStrDescBugReport = 6127;
inline constexpr int kStrBtnUpdates = 6128;
inline constexpr int kStrDescUpdates = 6129;
inline constexpr int kStrMenuEncryption = 6130;
inline constexpr int kStrMenuDecryption = 6131;
inline constexpr int kStrMenuLogfile = 6132;
inline constexpr int kStrMenuRegistry = 6133;
inline constexpr int kStrMenuBugReport = 6134;
inline constexpr int kStrMenuUpdate = 6135;
inline constexpr int kStrAboutCaption = 6136;
inline constexpr int kStrAboutVersion = 6137;
inline constexpr int kStrAboutBuildDate = 6138;
// The numbers after a section may be in use further down, as 6140 and 6141 are. Search the whole
// list before taking one: two constants with the same value compile without a message, and both
// names then load the same text.
inline constexpr int kStrWwwServer = 6139;

// Registry view, export and import
inline constexpr int kStrRegCaption = 6200;
inline constexpr int kStrRegExportGroup = 6201;
inline constexpr int kStrRegKeysOnly = 6202;
inline constexpr int kStrRegExportKeysOnly = 6203;
inline constexpr int kStrRegImportGroup = 6204;
// Value name = text (registry view, stored key lines of the log)
inline constexpr int kStrNameValue = 6205;
// Value name = number
inline constexpr int kStrRegTreeNumber = 6206;
// Value name = the eight words of a time
inline constexpr int kStrRegTreeTime = 6207;

// Keys: key editor, key confirmation, key pages, key files, login password, test vectors
inline constexpr int kStrHexKeyGroup = 6300;
inline constexpr int kStrRandomAmp = 6301;
inline constexpr int kStrRandomKeyAmp = 6302;
inline constexpr int kStrConfirmCaption = 6303;
inline constexpr int kStrConfirmPrompt = 6304;
inline constexpr int kStrKeysGroup = 6305;
inline constexpr int kStrEncryptionAlgorithmLabel = 6306;
inline constexpr int kStrEncryptionModeLabel = 6307;
inline constexpr int kStrEncryptionOrderLabel = 6308;
inline constexpr int kStrConfirmLabel = 6309;
// Cipher, mode and order are chosen apart here, with 3, 2 and 2 items. The encryption lines from
// 6408 on join them into eight: DES and Blowfish give two each, and triple DES, the only one with
// an order, gives four.
inline constexpr int kStrMenuDesI = 6310;
inline constexpr int kStrMenuDesIII = 6311;
inline constexpr int kStrMenuBlowFish = 6312;
inline constexpr int kStrMenuEcbMode = 6313;
inline constexpr int kStrMenuCbcMode = 6314;
// EEE comes before EDE here, the reverse of the encryption lines, where 6410 is EDE and 6411 EEE.
// The place in this menu is therefore no index into those lines.
inline constexpr int kStrMenuEeeOrder = 6315;
inline constexpr int kStrMenuEdeOrder = 6316;
inline constexpr int kStrConfirmKey = 6317;
// Numbers of different keys for 0, 8, 16, 24 and 56 key bytes
inline constexpr int kStrKeysCount0 = 6318;
// These five have the same places as kStrKeyLength0 to kStrKeyLength56, 4597 higher: 1723 + 4597 =
// 6320 for 16 bytes. A new key length needs an entry in both.
inline constexpr int kStrKeysCount8 = 6319;
inline constexpr int kStrKeysCount16 = 6320;
inline constexpr int kStrKeysCount24 = 6321;
inline constexpr int kStrKeysCount56 = 6322;
// Only the last letter sets this one apart from kStrTestVector, the next number. The caption and
// the group of the same subject are 6361 and 6362.
inline constexpr int kStrTestVectors = 6323;
inline constexpr int kStrTestVector = 6324;
inline constexpr int kStrKeyFileCreationCaption = 6325;
inline constexpr int kStrNewKeyFileGroup = 6326;
inline constexpr int kStrKeysCreated = 6327;
// Counters such as the keys created
inline constexpr int kStrCountFmt = 6328;
inline constexpr int kStrOf = 6329;
inline constexpr int kStrKeyFileDialogCaption = 6330;
inline constexpr int kStrCurrentGroup = 6331;
inline constexpr int kStrNumberOfKeys = 6332;
inline constexpr int kStrRipemdHash = 6333;
inline constexpr int kStrCompute = 6334;
inline constexpr int kStrNewGroup = 6335;
inline constexpr int kStrDataFile = 6336;
inline constexpr int kStrInitVector = 6337;
inline constexpr int kStrCreate = 6338;
inline constexpr int kStrKeyFileGroup = 6339;
inline constexpr int kStrKeyFileLabel = 6340;
inline constexpr int kStrComputeAmp = 6341;
inline constexpr int kStrComputeHashAmp = 6342;
inline constexpr int kStrEnterKeyNumber = 6343;
// Three captions stand in a row here, 6344 to 6346, and kStrLogin is a fourth text at 6029. Each
// is loaded by its own number, so a change of wording has to visit them one by one.
inline constexpr int kStrLoginCaption = 6344;
inline constexpr int kStrChooseLoginCaption = 6345;
inline constexpr int kStrLoginDialogCaption = 6346;
inline constexpr int kStrLoginPasswordLabel = 6347;
inline constexpr int kStrConfirmationLabel = 6348;
inline constexpr int kStrOldPassword = 6349;
inline constexpr int kStrNewPassword = 6350;
inline constexpr int kStrPasswordMinLen = 6351;
inline constexpr int kStrCharacters = 6352;
// Box of the non-alphabetic rule; ends in two blanks
inline constexpr int kStrPasswordMinSpecial = 6353;
inline constexpr int kStrNonAlphaCharacters = 6354;
inline constexpr int kStrChangeButton = 6355;
inline constexpr int kStrEnforceMinChars = 6356;
inline constexpr int kStrEnforceMinNonAlpha = 6357;
// A text apart from kStrChangeButton, 6355, although the names suggest the same word.
inline constexpr int kStrChange = 6358;
inline constexpr int kStrOldKeys = 6359;
inline constexpr int kStrNewKeys = 6360;
inline constexpr int kStrTestVectorCaption = 6361;
inline constexpr int kStrTestVectorsGroup = 6362;
inline constexpr int kStrPlainText = 6363;
inline constexpr int kStrHexadecimal = 6364;
inline constexpr int kStrAscii = 6365;
inline constexpr int kStrInitializationVector = 6366;
inline constexpr int kStrChiffreText = 6367;
// The views come in pairs, hexadecimal first and ASCII second, for the plain text, the key and the
// chiffre text. The hexadecimal ones are thus even and the ASCII ones odd: 6368 and 6369, up to
// 6372 and 6373.
inline constexpr int kStrPlainHexView = 6368;
inline constexpr int kStrPlainAsciiView = 6369;
inline constexpr int kStrKeyHexView = 6370;
inline constexpr int kStrKeyAsciiView = 6371;
inline constexpr int kStrChiffreHexView = 6372;
// The next number, 6374, is a failure, kErrTestVectorCode, and not a further view.
inline constexpr int kStrChiffreAsciiView = 6373;

// Containers: encoding, decoding, listing
inline constexpr int kStrInputFile = 6400;
inline constexpr int kStrOutputFile = 6401;
// Date and size of an existing file
inline constexpr int kStrDateSize = 6402;
// Date, time and size of an archive entry
inline constexpr int kStrEntryDateSize = 6403;
inline constexpr int kStrReplacing = 6404;
inline constexpr int kStrCopying = 6405;
inline constexpr int kStrCompressing = 6406;
inline constexpr int kStrRatio = 6407;
inline constexpr int kStrEncDesIEcb = 6408;
inline constexpr int kStrEncDesICbc = 6409;
inline constexpr int kStrEncDesIIIEcbEde = 6410;
inline constexpr int kStrEncDesIIIEcbEee = 6411;
inline constexpr int kStrEncDesIIICbcEde = 6412;
inline constexpr int kStrEncDesIIICbcEee = 6413;
inline constexpr int kStrEncBlowFishEcb = 6414;
inline constexpr int kStrEncBlowFishCbc = 6415;
inline constexpr int kStrDecDesIEcb = 6416;
inline constexpr int kStrDecDesICbc = 6417;
inline constexpr int kStrDecDesIIIEcbEde = 6418;
inline constexpr int kStrDecDesIIIEcbEee = 6419;
inline constexpr int kStrDecDesIIICbcEde = 6420;
inline constexpr int kStrDecDesIIICbcEee = 6421;
inline constexpr int kStrDecBlowFishEcb = 6422;
inline constexpr int kStrDecBlowFishCbc = 6423;
// These three have no encryption twin. Going back by 8 from 6424 gives 6416, which is another
// decryption line.
inline constexpr int kStrDecVlxDesI = 6424;
inline constexpr int kStrDecVlxDesII = 6425;
inline constexpr int kStrDecVlxDesIII = 6426;
inline constexpr int kStrDecompressing = 6427;
// Container name in the listing's status line
inline constexpr int kStrFileNameSpace = 6428;
// Takes one number, the count of files. Scanner's ShowProgress passes a 32-bit count, which fits
// the "%lu" of the text.
inline constexpr int kStrReadingFiles = 6429;
inline constexpr int kStrAddingFiles = 6430;
// Takes its figure as text. The folder scan turns its 64-bit total into decimal digits before the
// call, so the length modifiers of a number conversion play no part.
inline constexpr int kStrBytes = 6431;
inline constexpr int kStrFileCount = 6432;
// The names in the listing carry no order, so EDE and EEE share one number for each mode. The
// eight combinations of the encryption lines shrink to six here, 6434 to 6439.
inline constexpr int kStrListNoEncryption = 6433;
inline constexpr int kStrListDesEcb = 6434;
inline constexpr int kStrListDesCbc = 6435;
inline constexpr int kStrListDes3Ecb = 6436;
inline constexpr int kStrListDes3Cbc = 6437;
inline constexpr int kStrListBfEcb = 6438;
inline constexpr int kStrListBfCbc = 6439;
inline constexpr int kStrListDes2Ecb = 6440;
inline constexpr int kStrListXor = 6441;
inline constexpr int kStrListNoCompression = 6442;
inline constexpr int kStrZip = 6443;
inline constexpr int kStrLha = 6444;
inline constexpr int kStrLzw = 6445;
inline constexpr int kStrZoo = 6446;
// Sizes of the archive-entry list
inline constexpr int kStrUnsignedFmt = 6447;
// Check value of the archive-entry list
inline constexpr int kStrCrcFmt = 6448;
// An input too large for the format's 32-bit sizes.
inline constexpr int kErrFileTooLarge = 6460;
// A header whose lengths contradict each other.
inline constexpr int kErrInconsistentHeader = 6461;
// The failures go on with 6463 to 6468 near the end of the list, so the number after this one is
// taken.
inline constexpr int kErrNameTooLong = 6462;

// Jobs and run pages, wipe, file utilities, list files
inline constexpr int kStrMailAmp = 6500;
inline constexpr int kStrFilesLeft = 6501;
inline constexpr int kStrElapsed = 6502;
inline constexpr int kStrBytesLeft = 6503;
inline constexpr int kStrBytesDone = 6504;
inline constexpr int kStrThroughput = 6505;
inline constexpr int kStrBytesProcessed = 6506;
inline constexpr int kStrSummaryEncryption = 6507;
inline constexpr int kStrSummaryOutputPerFile = 6508;
inline constexpr int kStrSummaryOutputSingle = 6509;
inline constexpr int kStrSummaryWipeOnSuccess = 6510;
inline constexpr int kStrSummaryLog = 6511;
inline constexpr int kStrSummaryDecryption = 6512;
inline constexpr int kStrSummaryWiping = 6513;
inline constexpr int kStrSummaryWipePasses = 6514;
inline constexpr int kStrLineLogfile = 6515;
// The log lines begin with one for no encryption, which makes each row nine long: 6516 to 6524 and
// 6525 to 6533. Encryption and decryption are therefore 9 apart, not 8 as in the lines from 6408:
// 6520 + 9 = 6529.
inline constexpr int kStrLineEncNone = 6516;
inline constexpr int kStrLineEncDesIEcb = 6517;
inline constexpr int kStrLineEncDesICbc = 6518;
inline constexpr int kStrLineEncDesIIIEcbEde = 6519;
inline constexpr int kStrLineEncDesIIIEcbEee = 6520;
inline constexpr int kStrLineEncDesIIICbcEde = 6521;
inline constexpr int kStrLineEncDesIIICbcEee = 6522;
inline constexpr int kStrLineEncBlowFishEcb = 6523;
inline constexpr int kStrLineEncBlowFishCbc = 6524;
// Because of this line the distance between the two sets of lines changes. An encryption line lies
// 109 below its log line, 6408 and 6517; a decryption line lies 110 below, 6416 and 6526, and so
// do the last three, 6424 to 6426.
inline constexpr int kStrLineDecNone = 6525;
inline constexpr int kStrLineDecDesIEcb = 6526;
inline constexpr int kStrLineDecDesICbc = 6527;
inline constexpr int kStrLineDecDesIIIEcbEde = 6528;
inline constexpr int kStrLineDecDesIIIEcbEee = 6529;
inline constexpr int kStrLineDecDesIIICbcEde = 6530;
inline constexpr int kStrLineDecDesIIICbcEee = 6531;
inline constexpr int kStrLineDecBlowFishEcb = 6532;
inline constexpr int kStrLineDecBlowFishCbc = 6533;
inline constexpr int kStrLineDecVlxDesI = 6534;
inline constexpr int kStrLineDecVlxDesII = 6535;
inline constexpr int kStrLineDecVlxDesIII = 6536;
inline constexpr int kStrLineCompressionNone = 6537;
inline constexpr int kStrLineCompressionZip = 6538;
inline constexpr int kStrThreadCreated = 6539;
inline constexpr int kStrThreadCompleted = 6540;
inline constexpr int kStrThreadAborted = 6541;
inline constexpr int kStrWiping = 6542;
inline constexpr int kStrLineWipeZeros = 6543;
inline constexpr int kStrSkippedReadOnly = 6544;
// The order here is read-only, system, hidden. The boxes from 6853 and 6862 on have hidden before
// system, and the attribute names from 6627 on start with hidden, so an index taken from one group
// picks the wrong text in another.
inline constexpr int kStrSkippedSystem = 6545;
inline constexpr int kStrSkippedHidden = 6546;
inline constexpr int kStrWipePass = 6547;
inline constexpr int kStrWipePassZeros = 6548;
// Date and time text: long date, " , ", 24-hour time
inline constexpr int kStrDateTime = 6549;
// Short date and time, 8 characters each
inline constexpr int kStrDateTimePadded = 6550;
// Default initialisation vector made from the time
inline constexpr int kStrTimeIv = 6551;
inline constexpr int kStrSizeOver4Gb = 6552;
// Shortened path: start of the folder, two dots, the file name
inline constexpr int kStrAbbreviatedPath = 6553;
// Folder and name
inline constexpr int kStrPathJoin = 6554;
// Name and extension of an output
inline constexpr int kStrNameDotExt = 6555;
// One letter apart from kStrNameDotExt, the number before. That one takes an extension as well as
// a name, so a swap of the two changes how many arguments are used.
inline constexpr int kStrNameDotExe = 6556;
// Size column of a selection
inline constexpr int kStrSizeText = 6557;
inline constexpr int kStrListFileCount = 6558;
// The questions about aborting are not together: this one, the next and kStrAskAbortThread at
// 1748.
inline constexpr int kStrAskAbortRead = 6559;
inline constexpr int kStrAskAbortAdd = 6560;
inline constexpr int kStrZeroByte = 6561;
inline constexpr int kStrNoListedFileExists = 6562;
inline constexpr int kStrSymlinkRemoved = 6563;
// The warnings about items left out go on with 6565 to 6567 near the end of the list.
inline constexpr int kStrListItemsLeftOut = 6564;

// Filters and the Add Items dialog
inline constexpr int kStrAllFiles = 6600;
inline constexpr int kStrAllFilesMatchingRegex = 6601;
inline constexpr int kStrRegexLabel = 6602;
inline constexpr int kStrCaseSensitiveBox = 6603;
inline constexpr int kStrCheckSubFolder = 6604;
inline constexpr int kStrMenuAllFiles = 6605;
inline constexpr int kStrMenuRegex = 6606;
inline constexpr int kStrMenuCaseSensitive = 6607;
inline constexpr int kStrMenuIncludeSubfolder = 6608;
inline constexpr int kStrBetween = 6609;
inline constexpr int kStrAnd = 6610;
// Besides this one there is kStrDuringPrevious, 6613, without the Colon in its name. They are two
// texts, to be changed together when the wording changes.
inline constexpr int kStrDuringPreviousColon = 6611;
inline constexpr int kStrMonths = 6612;
inline constexpr int kStrDuringPrevious = 6613;
inline constexpr int kStrDays = 6614;
inline constexpr int kStrMenuDateBetween = 6615;
inline constexpr int kStrMenuDateMonths = 6616;
inline constexpr int kStrMenuDateDays = 6617;
inline constexpr int kStrKbAnd = 6618;
inline constexpr int kStrKb = 6619;
inline constexpr int kStrOfAtLeast = 6620;
inline constexpr int kStrKilobytes = 6621;
inline constexpr int kStrOfAtMost = 6622;
inline constexpr int kStrMenuSizeBetween = 6623;
inline constexpr int kStrMenuSizeAtLeast = 6624;
inline constexpr int kStrMenuSizeAtMost = 6625;
inline constexpr int kStrAllFilesMatchingMask = 6626;
// Hidden comes first, then system and read-only. Neither the boxes from 6853 on nor the lines from
// 6544 on keep this order.
inline constexpr int kStrAttrHidden = 6627;
inline constexpr int kStrAttrSystem = 6628;
inline constexpr int kStrAttrReadOnly = 6629;
inline constexpr int kStrAttrArchive = 6630;
inline constexpr int kStrAttrNormal = 6631;
inline constexpr int kStrExactMatch = 6632;
inline constexpr int kStrMenuAttribute = 6633;
inline constexpr int kStrAddItemsCaption = 6634;
inline constexpr int kStrFilterGroup = 6635;
inline constexpr int kStrFilterAmp = 6636;
// A further text for defaults beside kStrDefaultsAmp, 6033. Likewise kStrSaveAsV, 6640, stands
// beside kStrSaveAsAmp, 6821.
inline constexpr int kStrDefaultsU = 6637;
inline constexpr int kStrApplyP = 6638;
inline constexpr int kStrLoadAmp = 6639;
inline constexpr int kStrSaveAsV = 6640;
inline constexpr int kStrRecursiveAmp = 6641;
// Size column of the contents list
inline constexpr int kStrSizeTextAdd = 6642;
// This word and the next are not the thread lines: those are kStrThreadCompleted and
// kStrThreadAborted, 6540 and 6541.
inline constexpr int kStrCompleted = 6643;
inline constexpr int kStrAborted = 6644;
// The four filter items have the order of the filter tabs, 5035 higher: 1612 + 5035 = 6647 for the
// size.
inline constexpr int kStrMenuFilterByName = 6645;
inline constexpr int kStrMenuFilterByDate = 6646;
inline constexpr int kStrMenuFilterBySize = 6647;
inline constexpr int kStrMenuFilterByAttrib = 6648;
inline constexpr int kStrMenuEnableFiltering = 6649;
inline constexpr int kStrMenuLoadFilter = 6650;
inline constexpr int kStrMenuSaveFilterAs = 6651;
inline constexpr int kStrMenuRecurseSubfolder = 6652;
// ReadFilterFile's number for a file without the layout of a filter file. It is the one failure
// among the texts of the 6600s, so failures have to be told by name and not by range.
inline constexpr int kErrNotFilterFile = 6653;

// Log file and log viewer
inline constexpr int kStrLogViewerCaption = 6700;
inline constexpr int kStrDefaultLogfileGroup = 6701;
inline constexpr int kStrLimitLogSize = 6702;
// Differs from kStrKilobytes, 6621, only by the capital B. The compiler accepts either, so a slip
// here is seen only in the window.
inline constexpr int kStrKiloBytes = 6703;
inline constexpr int kStrPrint = 6704;
inline constexpr int kStrMenuLimitSize = 6705;

// Encryption, decryption and wipe wizards
inline constexpr int kStrEw1Caption = 6800;
// Encryption and decryption have four captions each, 6800 to 6803 and 6804 to 6807, but wiping has
// three, 6808 to 6810. Counting to a fourth wipe page would reach 6811, the text of a button.
inline constexpr int kStrEw2Caption = 6801;
inline constexpr int kStrEw3Caption = 6802;
inline constexpr int kStrEw4Caption = 6803;
inline constexpr int kStrDw1Caption = 6804;
inline constexpr int kStrDw2Caption = 6805;
inline constexpr int kStrDw3Caption = 6806;
inline constexpr int kStrDw4Caption = 6807;
inline constexpr int kStrWw1Caption = 6808;
inline constexpr int kStrWw2Caption = 6809;
inline constexpr int kStrWw3Caption = 6810;
inline constexpr int kStrBackBtn = 6811;
inline constexpr int kStrNextBtn = 6812;
inline constexpr int kStrFinalBtn = 6813;
inline constexpr int kStrMenuBack = 6814;
inline constexpr int kStrMenuNext = 6815;
// Menu item of the encryption and decryption wizards
inline constexpr int kStrMenuFinalN = 6816;
// Menu item of the wipe wizard
inline constexpr int kStrMenuFinal = 6817;
inline constexpr int kStrListFileLabel = 6818;
inline constexpr int kStrOpenAmp = 6819;
inline constexpr int kStrAddAmp = 6820;
inline constexpr int kStrSaveAsAmp = 6821;
inline constexpr int kStrMenuOpenList = 6822;
// One of two similar names: kStrMenuAddFilesPlain, 7215, belongs to the context menus of the list
// views.
inline constexpr int kStrMenuAddFiles = 6823;
inline constexpr int kStrMenuSaveList = 6824;
inline constexpr int kStrSelectToDecrypt = 6825;
inline constexpr int kStrFilesToWipe = 6826;
inline constexpr int kStrViewContents = 6827;
inline constexpr int kStrSingleOutputRadio = 6828;
// The settings dialogs have their own texts for one or many output files, 7030 and 7031, with menu
// items at 7080 and 7081. The number 6830, next after this one, has no name here.
inline constexpr int kStrMultipleOutputRadio = 6829;
inline constexpr int kStrBrowseW = 6831;
inline constexpr int kStrSelectionHas = 6832;
// Label of the save dialog's free-space panel
inline constexpr int kStrFreeSpace = 6833;
inline constexpr int kStrFullPath = 6834;
inline constexpr int kStrEnterExtension = 6835;
// Combo box list: "No Compression", "ZIP"
inline constexpr int kStrComboCompression = 6836;
inline constexpr int kStrWipeInputOnSuccess = 6837;
// The zeros of the last pass are named again at 6852, 6859 and 7012, and in the menu items 6866
// and 7067. New wording for the option has to reach all of these.
inline constexpr int kStrLastPassZerosAmp = 6838;
inline constexpr int kStrConfirmKeyRequired = 6839;
inline constexpr int kStrMenuNone = 6840;
inline constexpr int kStrMenuWipeOnSuccessAmp = 6841;
inline constexpr int kStrMenuConfirmPasswordAmp = 6842;
inline constexpr int kStrMenuReplace = 6843;
inline constexpr int kStrMenuPassword = 6844;
inline constexpr int kStrMenuInitVector = 6845;
inline constexpr int kStrOutputFolderLabel = 6846;
inline constexpr int kStrMenuBrowseForFolder = 6847;
inline constexpr int kStrAlgorithmsGroup = 6848;
inline constexpr int kStrCbcInitVectorLabel = 6849;
// Shown in place of the initialisation vector
inline constexpr int kStrHiddenIv = 6850;
inline constexpr int kStrWipeOrgFiles = 6851;
// Zero pass box of the decryption wizard
inline constexpr int kStrLastPassZeros = 6852;
// The three boxes have their menu items 3 higher in the same order: 6853 + 3 = 6856. In the
// settings dialogs the same three run from 7037, with the menu items 50 higher, from 7087.
inline constexpr int kStrRestoreReadOnlyBox = 6853;
inline constexpr int kStrRestoreHiddenBox = 6854;
inline constexpr int kStrRestoreSystemBox = 6855;
inline constexpr int kStrMenuRestoreReadOnly = 6856;
inline constexpr int kStrMenuRestoreHidden = 6857;
inline constexpr int kStrMenuRestoreSystem = 6858;
inline constexpr int kStrZerosOnLastPass = 6859;
inline constexpr int kStrConfirmEachItemBefore = 6860;
inline constexpr int kStrKeepEmptySubFolder = 6861;
// The six wipe options 6859 to 6864 have their menu items 7 higher, because kStrMenuOptions takes
// 6865 between the two rows: 6862 + 7 = 6869.
inline constexpr int kStrKeepReadOnly = 6862;
inline constexpr int kStrKeepHidden = 6863;
inline constexpr int kStrKeepSystem = 6864;
inline constexpr int kStrMenuOptions = 6865;
inline constexpr int kStrMenuZerosAtLastPassAmp = 6866;
inline constexpr int kStrMenuConfirmEachItemO = 6867;
inline constexpr int kStrMenuKeepEmptySubfolder = 6868;
inline constexpr int kStrMenuKeepReadOnly = 6869;
inline constexpr int kStrMenuKeepHidden = 6870;
inline constexpr int kStrMenuKeepSystem = 6871;

// Send by mail and update download
inline constexpr int kStrMailCaption = 6900;
inline constexpr int kStrTo = 6901;
// The two recipient fields have their menu items 8 higher, 6909 and 6910. The address book has
// texts of its own for them, 7789 to 7792.
inline constexpr int kStrCc = 6902;
inline constexpr int kStrSendAmp = 6903;
inline constexpr int kStrReturnReceipt = 6904;
inline constexpr int kStrSomethingFailed = 6905;
// Between the names shown in the To and Cc fields
inline constexpr int kStrRecipientSeparator = 6906;
inline constexpr int kStrMailNote = 6907;
inline constexpr int kStrNoSubject = 6908;
inline constexpr int kStrMenuTo = 6909;
inline constexpr int kStrMenuCc = 6910;
inline constexpr int kStrMenuSend = 6911;
inline constexpr int kStrUpdateCaption = 6912;
inline constexpr int kStrInstalledVersion = 6913;
inline constexpr int kStrVersionAvailable = 6914;
// Product, version line, build date line
inline constexpr int kStrVersionInfo = 6915;
inline constexpr int kStrStartAmp = 6916;
inline constexpr int kStrDownLoadAmp = 6917;
inline constexpr int kStrMenuDownload = 6918;
inline constexpr int kStrDownloadProgress = 6919;

// Settings dialogs and their pages
inline constexpr int kStrEncSettingsCaption = 7000;
inline constexpr int kStrDecSettingsCaption = 7001;
inline constexpr int kStrWipeSettingsCaption = 7002;
inline constexpr int kStrMenuPasswords = 7003;
inline constexpr int kStrLogLevelLabel = 7004;
inline constexpr int kStrThreadPriorityLabel = 7005;
inline constexpr int kStrConfirmCancelBox = 7006;
inline constexpr int kStrConfirmKeyBox = 7007;
inline constexpr int kStrWipeAfterEncryption = 7008;
inline constexpr int kStrWipeAfterDecryption = 7009;
inline constexpr int kStrWipePassesLabel = 7010;
// Another text for the same figure as kStrWipePassesLabel before it; each has to be changed for
// itself.
inline constexpr int kStrWipePassesColon = 7011;
inline constexpr int kStrZerosOnLastPassBox = 7012;
inline constexpr int kStrConfirmEachItemBox = 7013;
inline constexpr int kStrConfirmEachItemWiping = 7014;
inline constexpr int kStrDoNotWipeOut = 7015;
// Differs from the next name only in the f of Subfolder. The two names are separate numbers, 7016
// and 7017, so a slip of the shift key compiles and loads the other text.
inline constexpr int kStrEmptySubfolderBox = 7016;
inline constexpr int kStrEmptySubFolderBox = 7017;
// The same trap as in the pair before: 7018 is spelled ReadOnly and 7019 Readonly. A search that
// ignores case finds both.
inline constexpr int kStrReadOnlyFilesBox = 7018;
inline constexpr int kStrReadonlyFilesBox = 7019;
inline constexpr int kStrHiddenFilesBox = 7020;
inline constexpr int kStrSystemFilesBox = 7021;
inline constexpr int kStrListFileGroup = 7022;
inline constexpr int kStrDefaultListFileGroup = 7023;
inline constexpr int kStrLoadAutomatically = 7024;
inline constexpr int kStrAddFolderGroup = 7025;
inline constexpr int kStrDefaultAddFolderGroup = 7026;
inline constexpr int kStrSaveLastBox = 7027;
inline constexpr int kStrTemporaryFolderGroup = 7028;
inline constexpr int kStrOutputFolderGroup = 7029;
inline constexpr int kStrSingleOutputFile = 7030;
inline constexpr int kStrMultipleOutputFiles = 7031;
inline constexpr int kStrExecutableBox = 7032;
inline constexpr int kStrOnExistence = 7033;
inline constexpr int kStrOnUpdate = 7034;
inline constexpr int kStrOverwriteExistingFiles = 7035;
inline constexpr int kStrFileTimeLabel = 7036;
inline constexpr int kStrRestoreReadOnlyAttr = 7037;
inline constexpr int kStrRestoreHiddenAttr = 7038;
inline constexpr int kStrRestoreSystemAttr = 7039;
inline constexpr int kStrMenuLogging = 7040;
inline constexpr int kStrMenuLogNothing = 7041;
inline constexpr int kStrMenuSummaryOnly = 7042;
inline constexpr int kStrMenuFullStatus = 7043;
inline constexpr int kStrMenuThreading = 7044;
inline constexpr int kStrMenuLowestPriority = 7045;
inline constexpr int kStrMenuNormalPriority = 7046;
inline constexpr int kStrMenuHighestPriority = 7047;
// Also the first "On Existence" item
inline constexpr int kStrMenuReplaceAsk = 7048;
// The replace modes go ask, never, always, newer, older. The overwrite modes repeat this order ten
// higher: always is 7050 here and 7060 there.
inline constexpr int kStrMenuReplaceNever = 7049;
inline constexpr int kStrMenuReplaceAlways = 7050;
inline constexpr int kStrMenuReplaceNewer = 7051;
inline constexpr int kStrMenuReplaceOlder = 7052;
inline constexpr int kStrRestorePathFolder = 7053;
// The four folder choices and their heading at 7053 fill the five numbers between the replace and
// overwrite modes. This is why those two rows are ten apart although each has only five items.
inline constexpr int kStrMenuMinimalFolders = 7054;
inline constexpr int kStrMenuMaximalFolders = 7055;
inline constexpr int kStrMenuNoFolders = 7056;
inline constexpr int kStrMenuCompleteFolders = 7057;
inline constexpr int kStrMenuOverwriteAsk = 7058;
inline constexpr int kStrMenuOverwriteNever = 7059;
inline constexpr int kStrMenuOverwriteAlways = 7060;
inline constexpr int kStrMenuOverwriteNewer = 7061;
inline constexpr int kStrMenuOverwriteOlder = 7062;
inline constexpr int kStrMenuRetainOriginal = 7063;
inline constexpr int kStrMenuSetToCurrent = 7064;
inline constexpr int kStrMenuConfirmPassword = 7065;
inline constexpr int kStrMenuWipeOnSuccess = 7066;
inline constexpr int kStrMenuZerosAtLastPass = 7067;
inline constexpr int kStrMenuConfirmEachItem = 7068;
inline constexpr int kStrMenuDoNotWipeOut = 7069;
inline constexpr int kStrMenuEmptySubFolder = 7070;
inline constexpr int kStrMenuReadOnlyFiles = 7071;
inline constexpr int kStrMenuHiddenFiles = 7072;
inline constexpr int kStrMenuSystemFiles = 7073;
inline constexpr int kStrMenuListFile = 7074;
inline constexpr int kStrMenuAutoloadList = 7075;
inline constexpr int kStrMenuAddFolder = 7076;
inline constexpr int kStrMenuSaveLast = 7077;
inline constexpr int kStrMenuTempFolder = 7078;
inline constexpr int kStrMenuOutFolder = 7079;
inline constexpr int kStrMenuSingleOutput = 7080;
inline constexpr int kStrMenuMultipleOutput = 7081;
inline constexpr int kStrMenuConvertToSfx = 7082;
inline constexpr int kStrMenuAddToOutput = 7083;
inline constexpr int kStrMenuCreateNewOutput = 7084;
inline constexpr int kStrMenuOnFileExistence = 7085;
inline constexpr int kStrMenuFileTime = 7086;
inline constexpr int kStrMenuRestoreReadOnlyAttr = 7087;
inline constexpr int kStrMenuRestoreHiddenAttr = 7088;
inline constexpr int kStrMenuRestoreSystemAttr = 7089;

// Question dialogs, folder browsers and the archive contents viewer
// Caption, check box and menu item
inline constexpr int kStrConfirmCancel = 7100;
inline constexpr int kStrConfirmItemReplace = 7101;
inline constexpr int kStrConfirmFileOverwrite = 7102;
inline constexpr int kStrConfirmItemWipe = 7103;
inline constexpr int kStrOutputExists = 7104;
inline constexpr int kStrBrowseForFolder = 7105;
// The replace and overwrite questions are built alike, 8 apart: intro 7106 and 7114, question 7107
// and 7115, the text on the future 7108 and 7116.
inline constexpr int kStrReplaceIntro = 7106;
inline constexpr int kStrReplaceQuestion = 7107;
inline constexpr int kStrReplaceFuture = 7108;
// This row has no item for asking, so it starts with never. Always is second here but third in the
// rows from 7048, 7058 and 7117, and a mode's place in those rows has to be lowered by one for
// this one.
inline constexpr int kStrMenuNeverReplaceFile = 7109;
inline constexpr int kStrMenuAlwaysReplaceFile = 7110;
inline constexpr int kStrMenuReplaceIfNewer = 7111;
inline constexpr int kStrMenuReplaceIfOlder = 7112;
inline constexpr int kStrSkipAmp = 7113;
inline constexpr int kStrOverwriteIntro = 7114;
inline constexpr int kStrOverwriteQuestion = 7115;
inline constexpr int kStrInTheFuture = 7116;
// All five modes again, in the order of 7048 to 7052: 7117 is ask and 7121 the last, if older.
inline constexpr int kStrMenuAskUser = 7117;
inline constexpr int kStrMenuNever = 7118;
inline constexpr int kStrMenuAlways = 7119;
inline constexpr int kStrMenuIfNewer = 7120;
inline constexpr int kStrMenuIfOlder = 7121;
inline constexpr int kStrWipeQuestion = 7122;
inline constexpr int kStrConfirmEachItemAmp = 7123;
inline constexpr int kStrOutputExistsIntro = 7124;
inline constexpr int kStrOutputExistsQuestion = 7125;
inline constexpr int kStrNewAmp = 7126;
inline constexpr int kStrViewerCaption = 7127;

// List views: columns and context menus
inline constexpr int kStrColName = 7200;
// The sort items from 7223 on follow the columns 23 higher, with one exception. The columns have
// OrgSize before ArcSize, the items ByASize before ByOSize, so 7204 + 23 = 7227 is the item for
// the other size.
inline constexpr int kStrColModified = 7201;
inline constexpr int kStrColSize = 7202;
inline constexpr int kStrColType = 7203;
inline constexpr int kStrColOrgSize = 7204;
inline constexpr int kStrColArcSize = 7205;
inline constexpr int kStrColCrc = 7206;
// Also a page menu's submenu
inline constexpr int kStrColEncryption = 7207;
// Also a page menu's submenu
inline constexpr int kStrColCompression = 7208;
inline constexpr int kStrMenuDeleteFromList = 7209;
inline constexpr int kStrMenuAll = 7210;
inline constexpr int kStrMenuMarked = 7211;
inline constexpr int kStrMenuNotMarked = 7212;
inline constexpr int kStrMenuAdd = 7213;
// A second text for marked entries beside kStrMenuMarked, 7211. The names tell them apart by the
// CtrlS, so a changed shortcut has to be followed up here.
inline constexpr int kStrMenuMarkedCtrlS = 7214;
inline constexpr int kStrMenuAddFilesPlain = 7215;
// Also the log viewer's button
inline constexpr int kStrMenuView = 7216;
inline constexpr int kStrMenuLargeIcons = 7217;
inline constexpr int kStrMenuSmallIcons = 7218;
inline constexpr int kStrMenuDetails = 7219;
// The contents viewer's item
inline constexpr int kStrMenuDetailsViewer = 7220;
inline constexpr int kStrMenuList = 7221;
inline constexpr int kStrMenuSort = 7222;
inline constexpr int kStrMenuByName = 7223;
inline constexpr int kStrMenuByDate = 7224;
inline constexpr int kStrMenuBySize = 7225;
inline constexpr int kStrMenuByType = 7226;
inline constexpr int kStrMenuByASize = 7227;
inline constexpr int kStrMenuByOSize = 7228;
inline constexpr int kStrMenuByCrc = 7229;
inline constexpr int kStrMenuByEncryption = 7230;
inline constexpr int kStrMenuByCompression = 7231;
inline constexpr int kStrMenuAscending = 7232;
inline constexpr int kStrMenuDescending = 7233;

// From here to the end the numbers are in no overall order. Many carry on a range from above, as
// 6208 follows 6207, so the last line of a section does not show which number comes next.
inline constexpr int kStrRegistryImported = 6208;
inline constexpr int kErrMalformedStream = 6463;
inline constexpr int kErrCannotEncrypt = 6464;
// The description of kStrBtnViewRegistry, 6121, and the only one of its kind that does not stand
// next to its button.
inline constexpr int kStrDescViewRegistry = 6140;
inline constexpr int kStrNotAvailableYet = 6141;
inline constexpr int kErrTestVectorCode = 6374;
inline constexpr int kErrBadCipherChoice = 6465;
inline constexpr int kErrLockTimeout = 6466;
inline constexpr int kErrInflatesPastSize = 6467;
inline constexpr int kErrNotAContainer = 6468;
inline constexpr int kStrWaitingForLock = 6470;
// The mirror image of kStrOutputIsInput, 6481. The names are easily swapped, so check which file
// is the subject before using either.
inline constexpr int kStrInputIsOutput = 6471;
// The reasons for not restoring an item are spread out: 6472 to 6475, then 6483 and 6487. Those
// for not wiping are 6476 and 6478 to 6480, with the general kStrNotWiped at 6569.
inline constexpr int kStrNotRestoredExists = 6472;
inline constexpr int kStrNotRestoredOutside = 6473;
inline constexpr int kStrNotRestoredLink = 6474;
inline constexpr int kStrNotRestoredContainer = 6475;
inline constexpr int kStrNotWipedEntries = 6476;
inline constexpr int kStrNotWipedNoOutput = 6478;
inline constexpr int kStrNotWipedIsOutput = 6479;
inline constexpr int kStrNotWipedChanged = 6480;
inline constexpr int kStrOutputIsInput = 6481;
inline constexpr int kStrNotRestoredTwice = 6483;
// A failure between texts: 6483 and 6485 on either side are kStr numbers. The prefix is the only
// sign of the difference.
inline constexpr int kErrLongerThanStated = 6484;
// Takes the path as its one argument. The folder scan writes it as a warning line when it meets a
// pipe, device or socket, and then goes on with the next entry.
inline constexpr int kStrNotRegularLeftOut = 6565;
inline constexpr int kStrFolderLinkLeftOut = 6566;
inline constexpr int kStrDanglingLinkLeftOut = 6567;
inline constexpr int kErrHardLinked = 6568;
inline constexpr int kStrNotWiped = 6569;
inline constexpr int kStrSettingOutOfRange = 6209;
// Carries on the section on start-up, 6000 to 6002, as its only failure.
inline constexpr int kErrNoHomeFolder = 6003;
inline constexpr int kStrUsage = 6150;
inline constexpr int kStrNoDisplay = 6151;
inline constexpr int kStrViewSpeed = 6155;
inline constexpr int kStrViewSpeedTip = 6156;
inline constexpr int kStrFileMissing = 6157;
inline constexpr int kStrFree = 6158;
inline constexpr int kStrAddItemsVanished = 7400;
inline constexpr int kStrAddItemsFolderUnreadable = 7401;
inline constexpr int kStrFilesToEncrypt = 7500;
inline constexpr int kStrCompressionLabel = 7501;
inline constexpr int kStrIfInputExists = 7502;
inline constexpr int kStrNoViewerFor = 7503;
inline constexpr int kStrComboSfxTarget = 7504;
// Failures and plain texts share the 7600s. 7605 and 7611 are kStr numbers between kErr ones, and
// 7606 and 7612 concern the export, so no simple range covers the failures of an import.
inline constexpr int kErrImportNotRegistryFile = 7600;
inline constexpr int kErrImportTruncated = 7601;
inline constexpr int kErrImportUnreadableLine = 7602;
inline constexpr int kErrImportBadValue = 7603;
inline constexpr int kErrImportNoValues = 7604;
inline constexpr int kStrImportLeftOut = 7605;
inline constexpr int kErrExportNothingStored = 7606;
// Belongs after kStrComboSfxTarget, 7504, although the import numbers stand between them in this
// list.
inline constexpr int kStrSfxTargetLabel = 7505;
inline constexpr int kStrNetStalled = 7750;
inline constexpr int kStrNetTlsFailed = 7751;
inline constexpr int kStrNetTooLarge = 7752;
inline constexpr int kStrNetHttpStatus = 7753;
inline constexpr int kStrNetIndexRejected = 7754;
inline constexpr int kStrNetNotHttp = 7755;
inline constexpr int kStrMailLineBreak = 7756;
inline constexpr int kStrMailNoProgram = 7757;
inline constexpr int kStrMailSignal = 7758;
inline constexpr int kStrMailBadAddress = 7759;
inline constexpr int kStrMailProgramSaid = 7760;
inline constexpr int kStrAddressBookLine = 7761;
inline constexpr int kStrMailSubjectLabel = 7780;
inline constexpr int kStrMailNoteLabel = 7781;
inline constexpr int kStrMailAttachmentsLabel = 7782;
inline constexpr int kStrMailUnavailable = 7783;
inline constexpr int kStrAddressBookCaption = 7784;
inline constexpr int kStrBookName = 7785;
inline constexpr int kStrBookAddress = 7786;
inline constexpr int kStrBookAdd = 7787;
inline constexpr int kStrBookRemove = 7788;
// To and Cc each have two texts in the address book, with and without Label: 7789 and 7791, 7790
// and 7792.
inline constexpr int kStrBookTo = 7789;
inline constexpr int kStrBookCc = 7790;
inline constexpr int kStrBookToLabel = 7791;
inline constexpr int kStrBookCcLabel = 7792;
inline constexpr int kStrColAddress = 7793;
inline constexpr int kStrBookEntriesLabel = 7794;
inline constexpr int kStrUpdNewsLabel = 7800;
inline constexpr int kStrUpdAddressLabel = 7801;
inline constexpr int kStrUpdSaved = 7802;
inline constexpr int kStrUpdShowFolder = 7803;
inline constexpr int kStrOrderCaption = 7820;
inline constexpr int kStrReportCaption = 7821;
inline constexpr int kStrFormPrint = 7822;
inline constexpr int kStrFormSave = 7823;
inline constexpr int kStrFormCopy = 7824;
inline constexpr int kStrFormMail = 7825;
inline constexpr int kStrFormName = 7826;
inline constexpr int kStrFormCompany = 7827;
inline constexpr int kStrFormAddress = 7828;
inline constexpr int kStrFormEmail = 7829;
inline constexpr int kStrFormPhone = 7830;
inline constexpr int kStrFormLicences = 7831;
inline constexpr int kStrFormPayment = 7832;
// The number after a label holds its list, here and for the kind, 7835 and 7836. A text put
// between the two would break the pair.
inline constexpr int kStrFormPaymentList = 7833;
inline constexpr int kStrFormComments = 7834;
inline constexpr int kStrFormKind = 7835;
inline constexpr int kStrFormKindList = 7836;
inline constexpr int kStrFormSummary = 7837;
inline constexpr int kStrFormDescription = 7838;
inline constexpr int kStrFormProgram = 7839;
inline constexpr int kStrFormSystem = 7840;
inline constexpr int kStrFormPreview = 7841;
inline constexpr int kStrFormTextFilter = 7842;
inline constexpr int kStrFormSaveTitle = 7843;
inline constexpr int kStrFormBuildDate = 7844;
inline constexpr int kStrFormDate = 7845;
inline constexpr int kStrOrderHeading = 7846;
inline constexpr int kStrReportHeading = 7847;
inline constexpr int kStrFormSaved = 7848;
// The key file failures follow the test vector's 6374 and end with 6378; 6379 is about any file
// that is not regular, and 6380 is a question and no failure.
inline constexpr int kErrKeyFileExists = 6375;
inline constexpr int kErrKeyFileReadOnly = 6376;
inline constexpr int kErrKeyFileNoKey = 6377;
inline constexpr int kErrKeyFileNoRandom = 6378;
inline constexpr int kErrNotRegularFile = 6379;
inline constexpr int kErrImportBadKey = 7607;
inline constexpr int kErrImportNulInText = 7608;
inline constexpr int kErrImportTooLarge = 7609;
inline constexpr int kErrImportNoSettings = 7610;
inline constexpr int kStrImportLoginChanged = 7611;
inline constexpr int kErrExportOntoStore = 7612;
// The question and the failure on the same subject are neighbours, 6490 and 6491. The first is a
// text to show, the second a number to report.
inline constexpr int kStrKeyDoesNotOpenAsk = 6490;
inline constexpr int kErrKeyDoesNotOpen = 6491;
inline constexpr int kErrFileEndsEarly = 6492;
inline constexpr int kErrWipeNoSpace = 6493;
inline constexpr int kStrReplaceKeyFileAsk = 6380;
inline constexpr int kStrNameBackslashLeftOut = 6485;
inline constexpr int kStrNameNotUtf8LeftOut = 6486;
inline constexpr int kStrNotRestoredName = 6487;
inline constexpr int kStrRestoredAsLegal = 6488;
inline constexpr int kStrWarnDesAlone = 6494;
inline constexpr int kStrWarnEcb = 6495;
inline constexpr int kStrWarnManyBlocks = 6496;
// Takes the number after the Upd texts 7800 to 7803 without belonging to them by its name. In this
// part a number's neighbours do not tell its subject.
inline constexpr int kStrNotAContainerGiven = 7804;
inline constexpr int kStrAddMarkedButton = 7850;
inline constexpr int kStrAddMarkedTip = 7851;
inline constexpr int kStrAddItemsHint = 7852;
inline constexpr int kStrSelfExtractingBox = 7853;

inline constexpr int kStrKeyDoesNotFit = 7870;
inline constexpr int kStrRetryOtherKey = 7871;
// The password rules are three texts, and the third, kStrPasswordMaxRule, is apart at 7880.
inline constexpr int kStrPasswordLengthRule = 7872;
inline constexpr int kStrPasswordNonAlphaRule = 7873;
inline constexpr int kStrLogWindowCaption = 7874;
inline constexpr int kStrLogFind = 7875;
inline constexpr int kStrLogFindNext = 7876;
inline constexpr int kStrLogFollowEnd = 7877;
inline constexpr int kStrLogNotFound = 7878;
inline constexpr int kStrLogUnreadable = 7879;
inline constexpr int kStrPasswordMaxRule = 7880;
inline constexpr int kErrRandomKeyFailed = 7881;
// Only the first of the five has a name, so 7883 to 7886 are in use although no constant shows it.
// A new text must not take one of them, and a sixth mode would run into 7887.
inline constexpr int kStrQuestionReplaceAsk = 7882;   // to 7886: the replace question's modes
// The same holds here: 7888 to 7891 are in use without a name, and the next constant therefore
// starts at 7892.
inline constexpr int kStrQuestionOverwriteAsk = 7887; // to 7891: the overwrite question's modes
inline constexpr int kStrTabGeneral = 7892;
inline constexpr int kStrMailProgramLabel = 7893;
inline constexpr int kStrMailSenderLabel = 7894;
inline constexpr int kStrUpdateServerLabel = 7895;
inline constexpr int kStrHomePageLabel = 7896;
inline constexpr int kStrOrderAddressLabel = 7897;
inline constexpr int kStrReportAddressLabel = 7898;
// The highest number in this list, though not the last of every range: many sections above end
// well before the next one starts.
inline constexpr int kStrWipeHardLinksBox = 7899;

} // namespace vaultine::text
