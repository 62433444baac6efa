import { mergeCatalogueParts } from '../merge-catalogues';
import type { Catalogue } from './types';
import browseZh from './browse/zh';
import viewing from './viewing/zh';
import editing from './editing/zh';
import places from './places/zh';
import people from './people/zh';
import settingsPart from './settings/zh';

const moveLeft = '向左移动所选项';
const moveRight = '向右移动所选项';
const moveUp = '向上移动所选项';
const moveDown = '向下移动所选项';
const moveToTrash = '删除所选项（移到“最近删除”）';
const selectAll = '全选照片';
const clearSelection = '取消选择';
const zoomIn = '放大';
const zoomOut = '缩小';
const zoomReset = '重置缩放';

// This file's own sections; the areas' parts are merged with them below.
const own = {
  app: {
    name: 'Quillory'
  },
  boot: {
    openingLibrary: '正在打开图库…'
  },
  splash: {
    steps: {
      starting: '正在启动 Quillory',
      openLibrary: '正在打开你的图库',
      migrateDatabase: '正在更新图库数据库',
      repairDetails: '正在修复照片信息',
      loadLibraryData: '正在载入相簿和设置'
    },
    failures: {
      mainWindowUnresponsive: 'Quillory 的窗口未能打开。请重试，或退出后重新打开 Quillory。',
      libraryInUse:
        '此图库已在另一个 Quillory 窗口中打开。请切换到该窗口，或退出后重试。',
      libraryOpenFailed: '无法打开你的图库。请确认其文件夹可以访问，然后重试。',
      migrationFailed: '无法更新图库数据库。请确认其文件夹不是只读的，然后重试。',
      loadFailed: '无法载入你的相簿和设置。请重试。'
    },
    versionLabel: '版本 {version}',
    running: '{step}…',
    notNeeded: '无需执行',
    tryAgain: '重试',
    quit: '退出 Quillory',
    ended: 'Quillory 已退出。你可以关闭此页面。'
  },
  welcome: {
    heading: '欢迎。',
    body: '你的照片存放在一个普通文件夹中，随时可以浏览、备份或移动。',
    startFresh: '从头开始',
    changeLocation: '更改位置…',
    createLibrary: '创建图库',
    creatingLibrary: '正在创建图库…',
    or: '或',
    adoptFolder: '使用一个照片文件夹…',
    adoptFolderHint: '文件可以留在原处。',
    openExistingLibrary: '打开现有图库…',
    openExistingHint: '选择你以前创建的 Quillory 图库。',
    notALibrary: '此文件夹不是 Quillory 图库。'
  },
  locate: {
    heading: '找不到图库',
    bodyBefore: 'Quillory 上次打开图库的位置是',
    bodyAfter: '。该文件夹可能已被移动、重命名，或位于未连接的磁盘上。',
    locateLibrary: '查找图库…',
    locating: '正在查找…'
  },
  pathDialog: {
    fileTitle: '打开文件',
    filesTitle: '打开文件',
    folderTitle: '选择文件夹',
    saveTitle: '另存为',
    hint: '请输入运行 Quillory 的计算机上的完整路径，以 / 开头。',
    hintSeveral: '请输入运行 Quillory 的计算机上的完整路径，每行一个，均以 / 开头。',
    pathLabel: '路径',
    pathsLabel: '路径（每行一个）',
    open: '打开',
    choose: '选择',
    save: '保存',
    cancel: '取消'
  },
  adopt: {
    title: '添加你已有的照片',
    description: '此文件夹将成为你的图库。请选择如何处理其中的文件。',
    keepInPlace: '文件保留在原处',
    keepInPlaceHint: '文件夹结构保持不变。照片只会被编入索引，不会被移动。',
    reorganize: '整理到按日期命名的文件夹',
    reorganizeHint: '文件会移入“年份/事件”文件夹。重复的文件留在原处并被跳过。',
    cancel: '取消'
  },
  incompatible: {
    heading: '此图库不兼容',
    bodyBefore: '此图库声明的结构版本为',
    bodyAfter:
      '，此版本的 Quillory 不支持。如果图库较新，请将 Quillory 更新到最新版本。如果图库较旧（包括旧的 v1 图库），此版本只能创建新图库，无法打开旧图库。',
    openDifferentLibrary: '打开其他图库…',
    opening: '正在打开…',
    getLatestVersion: '获取最新版本'
  },
  updates: {
    banner: {
      message: 'Quillory {version} 已可下载。',
      download: '下载',
      notNow: '以后再说'
    }
  },
  crashReports: {
    banner: {
      message: '帮助我们修复崩溃？报告只说明出错的原因，绝不包含你的照片。',
      enable: '发送崩溃报告',
      notNow: '以后再说'
    }
  },
  shortcuts: {
    dialogTitle: '键盘快捷键',
    dialogDescription: 'Quillory 的全部快捷键，按适用的位置分组。',
    close: '关闭',
    surface: {
      global: '全局',
      library: '图库',
      recents: '最近添加',
      recentlyDeleted: '最近删除',
      viewer: '查看器',
      editor: '编辑器',
      search: '搜索'
    },
    key: {
      mod: 'Ctrl',
      shift: 'Shift',
      delete: 'Delete',
      enter: 'Enter',
      escape: 'Esc',
      space: '空格',
      home: 'Home',
      end: 'End',
      pageUp: 'Page Up',
      pageDown: 'Page Down',
      arrowLeft: '←',
      arrowRight: '→',
      arrowUp: '↑',
      arrowDown: '↓'
    },
    global: {
      search: '搜索图库',
      'toggle-sidebar': '显示或隐藏边栏',
      import: '导入照片和视频',
      'keyboard-map': '显示键盘快捷键'
    },
    library: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      'jump-first': '跳到第一张照片',
      'jump-last': '跳到最后一张照片',
      'page-up': '向上滚动一页',
      'page-down': '向下滚动一页',
      'open-viewer-enter': '打开查看器',
      'open-viewer-space': '打开查看器',
      delete: moveToTrash,
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    recents: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      delete: moveToTrash,
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    'recently-deleted': {
      delete: '删除所选项（会先确认）',
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    viewer: {
      close: '关闭查看器',
      previous: '显示上一张照片',
      next: '显示下一张照片',
      first: '显示第一张照片',
      last: '显示最后一张照片',
      'toggle-info': '显示或隐藏照片信息',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset,
      'select-all-text': '选择照片中的全部文字（实况文本）'
    },
    editor: {
      close: '关闭编辑器',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset
    },
    search: {
      'move-up': moveUp,
      'move-down': moveDown,
      activate: '打开所选结果',
      close: '关闭搜索'
    }
  },
  progress: {
    counts: '{done, number} / {total, number}',
    percent: '{value, number, percent}',
    megabytes: '{value, number} MB',
    gigabytes: '{value, number} GB',
    bytesOf: '{done} / {total}',
    durationMinutes: '{minutes, number} 分 {seconds, number} 秒',
    durationSeconds: '{seconds, number} 秒'
  },
  library: {
    header: {
      libraryAt: '图库位置：{root}',
      assetCount: '{count, plural, other {# 项}}'
    },
    offlineBanner: '无法访问图库文件夹。更改将保留在这台电脑上。'
  }
};

const zh: Catalogue = mergeCatalogueParts(browseZh, own, settingsPart, places, viewing, editing, people);

export default zh;
