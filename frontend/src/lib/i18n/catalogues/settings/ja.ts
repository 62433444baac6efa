// The settings screen's messages, merged into the ja catalogue.
import type { SettingsCatalogue } from './types';

// The buttons and states of the Live Text and Scenes sections, the same in both.
const modelButtons = {
  download: 'ダウンロード',
  installed: 'インストール済み',
  downloading: 'ダウンロード中…',
  cancel: 'キャンセル',
  retry: '再試行',
  index: 'ライブラリをインデックス'
};

const ja: SettingsCatalogue = {
  settings: {
    title: '設定',
    subhead: 'Quillory {version}',
    backToLibrary: 'ライブラリに戻る',
    libraryHeading: 'ライブラリ',
    storageHeading: 'ストレージ',
    performanceHeading: 'パフォーマンス',
    language: '言語',
    liveTextHeading: 'テキスト認識表示',
    scenesHeading: 'シーンと被写体',
    modelsHeading: 'モデルのダウンロード',
    models: {
      label: 'モデルサーバー',
      placeholder: 'http://mirror-host:8000',
      builtin: '空欄にすると組み込みのサーバー（{address}）を使います。ネットワーク上のミラーでも同じファイルを配信できます。設定方法は Quillory の README にあります。',
      environment: 'Quillory は QUILLORY_MODELS_URL = {address} で起動されています。ダウンロードは上のアドレスではなく、そこから行われます。',
      save: '保存',
      saved: '保存しました。次のダウンロードから使われます。',
      invalid: 'このアドレスは Quillory では使えません：',
      saveFailed: 'アドレスを保存できませんでした。もう一度お試しください。'
    },
    services: {
      updatesLabel: 'アップデートサービス',
      crashLabel: 'クラッシュレポートサービス',
      placeholder: 'https://server.example',
      hint: '組み込みのアドレスではこうしたサービスは動いていません。ここにアドレスを入力するまで、Quillory はどこにも問い合わせません。',
      environment: 'Quillory は {variable} = {address} で起動されています。上のアドレスではなく、このアドレスが使われます。',
      saved: '保存しました。'
    },
    privacyHeading: 'プライバシー',
    updatesHeading: 'アップデート',
    groupDescription: {
      library: '写真と、アプリが写真について知っているすべてを収めた、ディスク上のひとつのフォルダです。',
      storage: 'このコンピュータでサムネールが使える容量です。',
      performance: 'Quillory が AI と読み込みにこのコンピュータをどれだけ使うか。変更は次のスキャンまたは読み込みから適用されます。',
      language: 'アプリの表示言語です。写真や人物に付けた名前は翻訳されません。',
      theme: 'システムに合わせるか、選んでください。',
      models: 'Quillory が AI モデルとオフライン地図をダウンロードする場所です。',
      privacy: 'このコンピュータから外に出るもの。許可した場合だけです。',
      updates: 'ここでアップデートサービスのアドレスを設定すると、Quillory は起動するたびに最新のバージョン番号を問い合わせます。あなたや写真についての情報は送信されません。'
    },
    locationLabel: '場所',
    locationCopy: 'コピー',
    locationCopied: 'コピーしました',
    locationCopyError: '場所をコピーできませんでした。もう一度お試しください。',
    healthLabel: 'ライブラリの状態',
    checkingStatus: '確認中…',
    checkNow: '今すぐ確認',
    checkNowError: 'ライブラリを確認できませんでした — 少し待ってからもう一度お試しください。',
    backupHint: 'ライブラリはひとつのフォルダです: {root}。どこかにコピーすれば、写真、アルバム、人物、編集をバックアップできます。',
    health: {
      notCheckedYet: 'まだ確認していません',
      today: '今日',
      daysAgo: '{days, plural, other {# 日前}}',
      outcomeOk: '問題なし',
      outcomeProblem: '問題が見つかりました',
      checked: '確認: {when} · {outcome}'
    },
    sync: {
      label: '共有フォルダ',
      waiting: '{count, plural, other {# 件の変更が待機中}}',
      justNow: 'たった今同期しました',
      minutesAgo: '{count, plural, other {# 分前に同期}}',
      hoursAgo: '{count, plural, other {# 時間前に同期}}',
      daysAgo: '{count, plural, other {# 日前に同期}}',
      notYet: 'まだ同期していません',
      pullFailed: '他のコンピュータの変更を適用できませんでした。次回の同期で再試行します。',
      shareFailed: '共有フォルダがエラーを返しました。応答するまで変更はこのコンピュータに残ります。',
      scanFailed: '一部のファイルを登録できませんでした。次回のスキャンで再試行します。',
      scansWait: '共有フォルダが応答しません。応答するまでスキャンは待機します。'
    },
    performance: {
      selectAriaLabel: 'パフォーマンス',
      auto: '自動',
      autoDescription: '8 コア以下またはメモリ 12 GB 未満のコンピュータでは軽量、それより大きいものではフル。',
      light: '軽量',
      lightDescription: '2 つのコアを空けておきます。スキャンと読み込みに時間がかかります。',
      full: 'フル',
      fullDescription: 'このコンピュータの大部分を使います。スキャンと読み込みが早く終わります。',
      resolved: 'このコンピュータでの自動: {profile}、{cores, plural, other {# コア}}、{memory, number} GB',
      saveFailed: 'パフォーマンスを保存できませんでした。もう一度お試しください。'
    },
    storage: {
      cacheLabel: 'サムネールキャッシュ',
      cacheDescription: '共有フォルダのサムネールはこのコンピュータに保存され、スクロールが速いままです。',
      cacheEmpty: 'まだ何も保存されていません。',
      capacityAriaLabel: 'サムネールキャッシュのサイズ',
      localRoot: 'このライブラリはこのコンピュータにあるため、Quillory はサムネールを直接読み込みます。',
      saveFailed: 'サイズを保存できませんでした。もう一度お試しください。'
    },
    crashReports: {
      label: 'クラッシュレポートを送信',
      description: 'オンにしない限りオフです。クラッシュ後、Quillory はレポートを保存し、次回の起動時にクラッシュレポートサービスへ送信します。レポートにはエラー、コード内の発生場所、アプリのバージョン、OS が含まれます。写真、ファイル名、あなたを特定できる情報は含まれません。',
      noService: 'クラッシュレポートサービスが設定されていないため、レポートは送信されません。送信するにはサービスのアドレスを入力してください。'
    },
    theme: {
      label: 'テーマ',
      selectAriaLabel: 'テーマを選択',
      light: 'ライト',
      dark: 'ダーク',
      system: 'システム'
    }
  },
  updates: {
    settings: {
      checking: 'アップデートを確認中…',
      upToDate: 'Quillory {current} が最新バージョンです。',
      available: 'Quillory {latest} をダウンロードできます。現在は {current} です。',
      failed: 'Quillory のアップデートサービスに接続できませんでした。接続を確認してもう一度お試しください。',
      noService: 'アップデートサービスが設定されていないため、Quillory はどこにも問い合わせません。アップデートを確認するにはサービスのアドレスを入力してください。',
      check: 'アップデートを確認',
      download: 'ダウンロード'
    }
  },
  liveText: {
    intro: '写真の中の文字を読み取り、ビューアで選択したり、写っている言葉で写真を探したりできるようにします。すべてこのコンピュータ上で動作します。',
    status: '{scanned, plural, other {#枚をインデックス済み}} · {pending, plural, other {#件待機中}}',
    setupHint: '始めるには言語パックをダウンロードしてください。パックのダウンロードは一度だけで、このコンピュータに保存されます。',
    runtimeHint: '最初のダウンロードでは認識エンジン（{size}）もインストールされます。',
    pack: {
      latin: { name: 'ラテン文字', description: '英語、ドイツ語、フランス語、ハンガリー語、イタリア語など' },
      cjk: { name: '中国語と日本語', description: '簡体字・繁体字中国語、日本語、英語' },
      cyrillic: { name: 'キリル文字', description: 'ロシア語、ウクライナ語、ブルガリア語、セルビア語など' },
      size: '{size}のダウンロード'
    },
    ...modelButtons,
    indexing: 'インデックス中…',
    indexDescription: 'まだ読み取っていないすべての写真のテキストを読み取ります。アクティビティリングから停止できます。',
    allIndexed: 'すべての写真がインデックス済みです。',
    indexFailed: 'インデックスが停止しました: {message}',
    newImportsNote: '今後読み込む写真のテキストは自動的に読み取られます。'
  },
  scenes: {
    intro: '犬、ビーチ、誕生日など、写真やビデオに写っているものを認識し、検索で見つけられるようにします。すべてこのコンピュータ上で動作します。',
    status: '{tagged, plural, other {#件をタグ付け済み}} · {pending, plural, other {#件待機中}}',
    unavailable: 'このバージョンではシーンと被写体は利用できません。シーンモデルとラベルがまだ公開されていません。',
    setupHint: '始めるにはモデルをダウンロードしてください。ダウンロードは一度だけで、このコンピュータに保存されます。',
    runtimeHint: '最初のダウンロードでは認識エンジン（{size}）もインストールされます。',
    model: { name: 'シーンモデル', description: '約200のシーンと被写体を、アプリのどの言語でも検索できます', size: '{size}のダウンロード' },
    ...modelButtons,
    indexDescription: 'まだタグのないすべての写真とビデオにタグを付けます。いつでも停止できます。',
    allIndexed: 'すべてタグ付け済みです。',
    indexFailed: 'インデックスが停止しました: {message}',
    newImportsNote: '今後読み込む写真とビデオには自動的にタグが付きます。'
  }
};

export default ja;
