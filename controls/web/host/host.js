// The host page of one Flash control: one Ruffle player at a time, filling
// the page. The control loads movies through tavrinLoad(); the player's
// FSCommands go back over the web channel, tagged with the load they belong
// to so the control can drop those of a movie it has replaced.
(function () {
    "use strict";
    // An empty one-frame movie, loaded at once so that Ruffle's wasm is
    // fetched and compiled before the first real movie comes.
    const blank = new Uint8Array([70, 87, 83, 10, 31, 0, 0, 0, 48, 10, 0, 160, 0, 24, 1, 0,
                                  68, 17, 0, 0, 0, 0, 67, 2, 255, 255, 255, 64, 0, 0, 0]);
    const ruffle = window.RufflePlayer.newest();
    let bridge = null;
    let warm = false;
    let chain = Promise.resolve();
    let latest = -1;
    let current = null;

    // The load whose commands the one handler passes on.
    let active = -1;
    let failed = false;

    function newPlayer() {
        const player = ruffle.createPlayer();
        player.ruffle().addFSCommandHandler((command, args) => {
            if (bridge)
                bridge.fsCommand(active, String(command), args === undefined ? "" : String(args));
            return true;
        });
        // Ruffle offers this modal on a software renderer at the first
        // mouse-over; it would cover the movie.
        const style = document.createElement("style");
        style.textContent = "#hardware-acceleration-modal { display: none !important; }";
        player.shadowRoot.appendChild(style);
        if (current)
            current.remove();
        document.body.appendChild(player);
        current = player;
        failed = false;
    }

    function show(generation, options) {
        // One player for every movie: Ruffle keeps removed players alive.
        // Only one whose load failed is replaced, as it keeps its error.
        if (!current || failed)
            newPlayer();
        if (!options.url)
            options = Object.assign({}, options, { data: blank, swfFileName: "blank.swf" });
        // Loading drops the old movie at once; later commands are the new one's.
        const loading = current.ruffle().load(options);
        active = generation;
        // A movie that fails shows Ruffle's own message in the player.
        return loading.catch(() => { failed = true; });
    }

    window.tavrinLoad = function (generation, options) {
        latest = generation;
        chain = chain.then(() => (generation === latest ? show(generation, options) : undefined));
    };

    window.tavrinLoad(0, { autoplay: "on", splashScreen: false, unmuteOverlay: "hidden", logLevel: "error" });
    chain.then(() => {
        warm = true;
        if (bridge)
            bridge.playerWarm();
    });

    new QWebChannel(qt.webChannelTransport, (channel) => {
        bridge = channel.objects.bridge;
        bridge.hostReady();
        if (warm)
            bridge.playerWarm();
    });
})();
