// The settings screen's messages, merged into the zh catalogue.
import type { SettingsCatalogue } from './types';

// The buttons and states of the Live Text and Scenes sections, the same in both.
const modelButtons = {
  download: '下载',
  installed: '已安装',
  downloading: '正在下载…',
  cancel: '取消',
  retry: '重试',
  index: '为图库建立索引'
};

const zh: SettingsCatalogue = {
  settings: {
    title: '设置',
    subhead: 'Quillory {version}',
    backToLibrary: '返回图库',
    libraryHeading: '图库',
    storageHeading: '存储',
    performanceHeading: '性能',
    language: '语言',
    liveTextHeading: '实况文本',
    scenesHeading: '场景和物体',
    modelsHeading: '模型下载',
    models: {
      label: '模型服务器',
      placeholder: 'http://mirror-host:8000',
      builtin: '留空则使用内置服务器 {address}。你网络中的镜像也可以提供相同的文件；设置方法见 Quillory 的 README。',
      environment: 'Quillory 启动时设置了 QUILLORY_MODELS_URL = {address}：下载来自那里，而不是上面的地址。',
      save: '保存',
      saved: '已保存。下一次下载将使用它。',
      invalid: 'Quillory 无法使用此地址：',
      saveFailed: '无法保存该地址。请重试。'
    },
    services: {
      updatesLabel: '更新服务',
      crashLabel: '崩溃报告服务',
      placeholder: 'https://server.example',
      hint: '没有任何内置地址运行此类服务，因此在你于此处输入地址之前，Quillory 不会询问任何服务。',
      environment: 'Quillory 启动时设置了 {variable} = {address}：使用的是该地址，而不是上面的地址。',
      saved: '已保存。'
    },
    privacyHeading: '隐私',
    updatesHeading: '更新',
    groupDescription: {
      library: '磁盘上的一个文件夹，存放你的照片以及应用对它们所知的一切。',
      storage: '缩略图在这台电脑上可以占用多少空间。',
      performance: 'Quillory 为 AI 和导入使用这台电脑的多少资源。更改从下一次扫描或导入开始生效。',
      language: '应用使用的语言。你的照片和你给人物起的名字永远不会被翻译。',
      theme: '跟随系统，或自行选择。',
      models: 'Quillory 从哪里下载 AI 模型和离线地图。',
      privacy: '哪些内容会离开这台电脑，且只在你同意时。',
      updates: '在此设置更新服务的地址后，Quillory 会在每次启动时向它询问最新版本号。不会发送任何关于你或你照片的信息。'
    },
    locationLabel: '位置',
    locationCopy: '复制',
    locationCopied: '已复制',
    locationCopyError: '无法复制位置。请重试。',
    healthLabel: '图库状态',
    checkingStatus: '正在检查…',
    checkNow: '立即检查',
    checkNowError: '无法检查图库 — 请稍后再试。',
    backupHint: '你的图库就是一个文件夹：{root}。把它复制到任何地方，即可备份你的照片、相簿、人物和编辑。',
    health: {
      notCheckedYet: '尚未检查',
      today: '今天',
      daysAgo: '{days, plural, other {# 天前}}',
      outcomeOk: '正常',
      outcomeProblem: '发现问题',
      checked: '检查于{when} · {outcome}'
    },
    sync: {
      label: '共享文件夹',
      waiting: '{count, plural, other {# 项更改等待中}}',
      justNow: '刚刚已同步',
      minutesAgo: '{count, plural, other {# 分钟前已同步}}',
      hoursAgo: '{count, plural, other {# 小时前已同步}}',
      daysAgo: '{count, plural, other {# 天前已同步}}',
      notYet: '尚未同步',
      pullFailed: '无法应用其他电脑的更改。下次同步时将重试。',
      shareFailed: '共享文件夹返回了错误。在其响应之前，更改会保留在这台电脑上。',
      scanFailed: '部分文件无法编入索引。下次扫描时将重试。',
      scansWait: '共享文件夹没有响应。扫描将等待其响应。'
    },
    performance: {
      selectAriaLabel: '性能',
      auto: '自动',
      autoDescription: '在不超过 8 核或内存低于 12 GB 的电脑上为轻量，更大的电脑上为完整。',
      light: '轻量',
      lightDescription: '为你保留两个空闲核心。扫描和导入耗时更长。',
      full: '完整',
      fullDescription: '使用这台电脑的大部分资源。扫描和导入更快完成。',
      resolved: '这台电脑上的自动：{profile}，{cores, plural, other {# 核}}，{memory, number} GB',
      saveFailed: '无法保存性能设置。请重试。'
    },
    storage: {
      cacheLabel: '缩略图缓存',
      cacheDescription: '共享文件夹中的缩略图保留在这台电脑上，滚动保持流畅。',
      cacheEmpty: '尚未保存任何内容。',
      capacityAriaLabel: '缩略图缓存大小',
      localRoot: '此图库位于这台电脑上，因此 Quillory 直接读取其缩略图。',
      saveFailed: '无法保存大小。请重试。'
    },
    crashReports: {
      label: '发送崩溃报告',
      description: '除非你打开，否则保持关闭。崩溃后，Quillory 会保存一份报告，并在下次启动时发送到其崩溃报告服务。报告包含错误、出错的代码位置、应用版本和操作系统，绝不包含你的照片、文件名或任何能识别你的信息。',
      noService: '未设置崩溃报告服务，因此不会发送报告。输入该服务的地址即可发送报告。'
    },
    theme: {
      label: '主题',
      selectAriaLabel: '选择主题',
      light: '浅色',
      dark: '深色',
      system: '跟随系统'
    }
  },
  updates: {
    settings: {
      checking: '正在检查更新…',
      upToDate: 'Quillory {current} 是最新版本。',
      available: 'Quillory {latest} 可供下载。你当前的版本是 {current}。',
      failed: '无法连接 Quillory 的更新服务。请检查网络连接后重试。',
      noService: '未设置更新服务，因此 Quillory 不会询问任何服务。输入该服务的地址即可检查更新。',
      check: '检查更新',
      download: '下载'
    }
  },
  liveText: {
    intro: '读取照片中的文字，让你可以在查看器中选择它，并按其中的文字查找照片。一切都在这台电脑上运行。',
    status: '{scanned, plural, other {已索引 # 张照片}} · {pending, plural, other {# 项等待中}}',
    setupHint: '下载一个语言包即可开始。语言包只需下载一次，并保存在这台电脑上。',
    runtimeHint: '首次下载还会安装 {size} 的识别引擎。',
    pack: {
      latin: { name: '拉丁文', description: '英语、德语、法语、匈牙利语、意大利语等' },
      cjk: { name: '中文和日文', description: '简体和繁体中文、日语、英语' },
      cyrillic: { name: '西里尔文', description: '俄语、乌克兰语、保加利亚语、塞尔维亚语等' },
      size: '下载 {size}'
    },
    ...modelButtons,
    indexing: '正在索引…',
    indexDescription: '读取每张尚未读取的照片中的文字。你可以在活动环中停止。',
    allIndexed: '所有照片都已索引。',
    indexFailed: '索引已停止：{message}',
    newImportsNote: '今后导入的照片会自动读取文字。'
  },
  scenes: {
    intro: '识别照片和视频中的内容，例如狗、海滩或生日，让搜索能找到它们。一切都在这台电脑上运行。',
    status: '{tagged, plural, other {已标记 # 项}} · {pending, plural, other {# 项等待中}}',
    unavailable: '此版本无法使用场景与物体：场景模型和标签尚未发布。',
    setupHint: '下载模型即可开始。只需下载一次，并保存在这台电脑上。',
    runtimeHint: '首次下载还会安装 {size} 的识别引擎。',
    model: { name: '场景模型', description: '约 200 种场景和物体，可用应用的任何语言搜索', size: '下载 {size}' },
    ...modelButtons,
    indexDescription: '为每张尚无标签的照片和视频添加标签。你可以随时停止。',
    allIndexed: '全部已标记。',
    indexFailed: '索引已停止：{message}',
    newImportsNote: '今后导入的照片和视频会自动添加标签。'
  }
};

export default zh;
