import type { BrowseCatalogue } from './types';

const items = '{count, plural, other {# 项}}';

const browseZh: BrowseCatalogue = {
  nav: {
    library: '图库',
    favorites: '个人收藏',
    memories: '回忆',
    recents: '最近项目',
    people: '人物',
    albums: '相簿',
    map: '地图',
    recentlyDeleted: '最近删除',
    search: '搜索',
    import: '导入…',
    settings: '设置',
    openSettings: '打开设置',
    settingsTooltip: '设置',
    sidebarAriaLabel: '图库分区',
    mediaTypes: {
      label: '媒体类型',
      videos: '视频',
      selfies: '自拍',
      portrait: '人像',
      panoramas: '全景照片',
      time_lapse: '延时摄影',
      slo_mo: '慢动作',
      screenshots: '截屏',
      screen_recordings: '录屏'
    },
    reorder: { moved: '{label} 已移到第 {position} 位，共 {count} 项' }
  },
  chips: { browseModeAriaLabel: '浏览方式', all: '全部', days: '日', months: '月', years: '年' },
  chrome: {
    expandSidebar: '展开边栏',
    collapseSidebar: '收起边栏',
    expandSidebarTooltip: '展开边栏（{keys}）',
    collapseSidebarTooltip: '收起边栏（{keys}）',
    mediaCount: items
  },
  timeline: {
    listAriaLabel: '照片时间线',
    showMonthsAriaLabel: '显示 {period} 的各月',
    showDaysAriaLabel: '显示 {period} 的各天',
    showInAllAriaLabel: '在“全部”中显示 {period}',
    openPhotoAriaLabel: '打开 {period} 的一张照片',
    openPeriodAriaLabel: '打开 {period} 的所有照片',
    moreCount: '+{count, number}',
    photoCount: '{count, plural, other {# 张照片}}',
    libraryBegins: '你的图库从这里开始。'
  },
  grid: {
    empty: {
      heading: '还没有照片。',
      body: '把一个照片文件夹拖到这个窗口上，或用下方的按钮导入，添加第一批照片。'
    },
    loadingPhotos: '正在载入照片…',
    nothingToShow: '没有可显示的内容。',
    photoGridAriaLabel: '照片网格，{count, plural, other {# 张照片}}',
    unknownDate: '未知日期',
    dateScrubberAriaLabel: '日期滑块',
    tile: { photoAriaLabel: '照片', videoAriaLabel: '视频', missingBadge: '文件缺失', editedTitle: '已编辑' },
    selectionBar: { selectedCount: '已选择 {count, number} 项', clear: '清除', clearAriaLabel: '清除所选' }
  },
  recents: {
    eyebrow: '最近项目',
    subhead: '最近添加 — 最新的在前。',
    today: '今天',
    yesterday: '昨天',
    gridAriaLabel: '最近添加的照片，{count, plural, other {# 张照片}}',
    emptyState: '这里还没有内容。你添加的照片会按从新到旧显示在这里。'
  },
  recentlyDeleted: {
    eyebrow: '最近删除',
    subhead: '项目会保留 30 天，之后永久移除。',
    restore: '恢复',
    deleteForever: '永久删除',
    selectHint: '选择要恢复或删除的照片。',
    restoreFailed: '无法恢复 — 该项目可能已被永久移除。',
    confirmTitle: '永久删除？',
    confirmDescription: '{count, plural, other {# 张照片将从磁盘永久删除。}}',
    cancel: '取消',
    confirmAction: '是，永久删除',
    confirmDeleting: '正在删除…',
    deletedFallback: '已删除',
    today: '今天',
    daysAgo: '{days, plural, other {# 天前}}',
    tileAriaLabel: '已删除的照片',
    gridAriaLabel: '已删除的照片，{count, plural, other {# 张照片}}',
    emptyTitle: '没有已删除的项目。',
    emptyBody: '从图库删除的照片会在这里保留 30 天。'
  },
  favorites: {
    countSubhead: items,
    emptyTitle: '还没有收藏。',
    emptyBody: '点按照片上的心形，即可把它收藏在这里。'
  },
  memories: {
    eyebrow: '历史上的今天',
    loadingStatus: '正在载入…',
    yearsAgo: '{years, plural, other {# 年前}}',
    tilePhotoAriaLabel: '照片',
    emptyTitle: '今天没有回忆。',
    emptyBody: '往年今天拍摄的照片会显示在这里。'
  },
  mediaTypes: {
    countSubhead: items,
    empty: {
      videos: { title: '还没有视频。', body: '你导入的视频会显示在这里。把文件拖到窗口任意位置即可添加。' },
      selfies: { title: '还没有自拍。', body: '导入时会自动识别前置摄像头拍摄的照片。' },
      portrait: { title: '还没有人像照片。', body: '以人像模式拍摄的照片在导入后会显示在这里。' },
      panoramas: { title: '还没有全景照片。', body: '宽幅全景照片会自动汇集到这里。' },
      time_lapse: { title: '还没有延时摄影视频。', body: '导入后，延时摄影会显示在这里。' },
      slo_mo: { title: '还没有慢动作视频。', body: '导入后，高帧率拍摄的视频会显示在这里。' },
      screenshots: { title: '还没有截屏。', body: '导入时会识别截屏并汇集到这里。' },
      screen_recordings: { title: '还没有录屏。', body: '导入后，录屏会显示在这里。' }
    }
  },
  import: {
    splitButton: {
      import: '导入',
      importTitle: '导入文件（{keys}）',
      optionsAriaLabel: '导入选项',
      importFiles: '导入文件…',
      importFolder: '导入文件夹…'
    },
    picker: { filterName: '照片和视频' },
    dropZone: { dropToImport: '松开即可导入' },
    dialog: {
      titleCancelling: '正在取消…',
      titleScanning: '正在查找文件…',
      titleImporting: '正在导入…',
      titleFinished: '导入已结束',
      elapsedAriaLabel: '已用时间',
      progressAriaLabel: '导入进度',
      scanningStatus: '正在浏览文件夹…',
      statTotal: '总计',
      statImported: '已导入',
      statRestored: '已恢复',
      statSkipped: '已跳过',
      statOtherFiles: '其他文件',
      statFailed: '失败',
      headingCancelled: '导入已取消',
      headingFailure: '导入结束，但有错误',
      headingMixed: '导入完成',
      listLabelImportedAndRestored: '已导入和已恢复',
      listLabelRestored: '已恢复',
      listLabelImported: '已导入',
      noFilesImported: '没有导入文件。',
      errorsHeading: '错误',
      copyErrorsAriaLabel: '将错误拷贝到剪贴板',
      copy: '拷贝',
      copied: '已拷贝',
      otherFilesHeading: '其他文件',
      cancel: '取消',
      hide: '隐藏',
      close: '关闭'
    },
    summary: {
      headingPhotosAndVideos: '已导入 {photos, plural, other {# 张照片}}和 {videos, plural, other {# 段视频}}',
      headingPhotos: '已导入 {count, plural, other {# 张照片}}',
      headingVideos: '已导入 {count, plural, other {# 段视频}}',
      headingRestored: '已恢复 {count, plural, other {# 张照片}}',
      headingNothingImported: '没有导入任何内容',
      subtextImported: '已导入 {count, number}',
      subtextRestored: '已恢复 {count, number}',
      subtextFailed: '失败 {count, number}',
      subtextSkipped: '已跳过 {count, number}',
      subtextAlreadyInLibrary: '已在图库中 {count, number}',
      subtextOtherFiles: '{count, plural, other {其他文件 # 个}}',
      subtextNotImported: '未导入 {count, number}',
      subtextElapsed: '用时 {elapsed}'
    },
    importedList: {
      ariaLabel: '已导入的文件',
      defaultEmptyLabel: '正在等待第一个文件…',
      restoredBadge: '已恢复',
      moreCount: '…另有 {count} 个'
    },
    toast: { showDetails: '显示详情' }
  },
  menu: {
    open: '打开',
    edit: '编辑',
    addToFavorites: '添加到个人收藏',
    removeFromFavorites: '从个人收藏中移除',
    addToAlbum: '添加到相簿',
    noAlbums: '没有相簿',
    revealInFinder: '在访达中显示',
    revealInExplorer: '在资源管理器中显示',
    revealInFileManager: '在文件管理器中显示',
    copyImage: '拷贝图像',
    export: '导出…',
    deletePhotos: '{count, plural, other {删除 # 张照片}}',
    restorePhotos: '{count, plural, other {恢复 # 张照片}}',
    deletePhotosPermanently: '{count, plural, other {永久删除 # 张照片}}'
  },
  toast: {
    couldNotReveal: '无法在访达中显示文件',
    couldNotRevealExplorer: '无法在资源管理器中显示文件',
    couldNotRevealFileManager: '无法在文件管理器中显示文件',
    restoredPhotos: '{count, plural, other {已恢复 # 张照片}}'
  },
  activity: {
    title: {
      cancelling: '正在取消…',
      import: { running: '正在导入照片', done: '导入完成', failed: '导入完成，但有错误' },
      faceScan: { running: '正在扫描人脸', done: '扫描完成', failed: '扫描已停止' },
      ocrScan: { running: '正在识别照片中的文字', done: '文字索引完成', failed: '文字索引已停止' },
      tagScan: { running: '正在标记场景和物体', done: '标记完成', failed: '标记已停止' },
      faceCrops: { running: '正在优化人脸预览', done: '人脸预览已就绪', failed: '人脸预览已停止' },
      modelDownload: { running: '正在下载模型', done: '模型已安装', failed: '下载失败' },
      thumbnails: { running: '正在生成缩略图', done: '缩略图已就绪', failed: '缩略图完成，但有错误' },
      sync: { running: '正在同步图库', done: '图库已是最新', failed: '同步已停止' }
    },
    ring: { idle: '没有后台活动', done: '所有任务已完成', label: '活动' },
    detail: { preparing: '正在准备…', paused: '编辑期间已暂停', waitingForShare: '正在等待共享文件夹' },
    popover: { heading: '活动', nothingRunning: '没有正在运行的任务', cancelAll: '全部取消', show: '显示', cancelJob: '取消{job}' }
  }
};

export default browseZh;
