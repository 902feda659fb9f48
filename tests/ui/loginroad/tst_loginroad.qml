import QtQuick
import QtTest
import Velloria
import LoginRoad

// A new user's road through the real login views, against fake servers on
// loopback: taps on the rows and buttons, keys into the fields.
Item {
    id: root
    width: 1000
    height: 640

    LoginOverlay {
        id: login
        anchors.fill: parent
    }

    ModalOverlayLayer {
        anchors.fill: parent
    }

    TestCase {
        id: road
        name: "LoginRoad"
        when: windowShown

        function named(name) {
            return findChild(root, name);
        }

        function page() {
            return named("serverLoginPage");
        }

        // Waits for an item that is on screen, at rest, and can be used.
        function shown(name) {
            tryVerify(() => page() === null || !page().moving, 5000, "page at rest");
            // Only the sheet's own rows are reached while the overlay is up.
            if (!name.startsWith("actionSheet") && name !== "loginUrlChoiceSheet")
                tryCompare(ModalOverlayNotifier, "visible", false);
            tryVerify(() => {
                const item = named(name);
                return item !== null && item.visible && item.enabled;
            }, 5000, name);
            return named(name);
        }

        function tap(name) {
            const item = shown(name);
            mouseClick(item);
        }

        function typeInto(name, text) {
            const field = shown(name);
            mouseClick(field);
            keyClick(Qt.Key_A, Qt.ControlModifier);
            keyClick(Qt.Key_Backspace);
            for (const c of text)
                keyClick(c);
        }

        function stateIs(state) {
            tryCompare(page().model, "stateName", state, 10000);
            // The progress view has slid up or down.
            wait(0);
        }

        function outcomeText() {
            return named("loginOutcomeText").text;
        }

        function fillForm(kind, address, user, password) {
            tap("serverTypeRow" + kind);
            tryCompare(page().model, "pageIndex", 1);
            if (kind === 4)
                typeInto("quickConnectFieldInput", address);
            else if (kind !== 5)
                typeInto("hostAddressFieldInput", address);
            typeInto("usernameFieldInput", user);
            typeInto("passwordFieldInput", password);
        }

        function enterHome() {
            tap("loginOutcomeButton");
            World.drainEvents();
            compare(World.loginEventCount, 1);
            compare(OnboardingNotifier.showOnboarding, false);
            tryCompare(login, "visible", false);
        }

        function init() {
            // The overlay of the test before has gone.
            tryCompare(ModalOverlayNotifier, "visible", false);
            World.reset();
            // A new page, as after a logout.
            OnboardingNotifier.showOnboarding = false;
            OnboardingNotifier.showOnboarding = true;
            tryVerify(() => page() !== null);
            compare(page().model.pageIndex, 0);
            compare(page().model.stateName, "idle");
        }

        function cleanup() {
            compare(World.qmlWarnings(), []);
        }

        // A window taking its size (as at the first frame of a start) shows
        // the page in place: neither the progress view nor the page view
        // slides through the resize.
        function test_aResizeMovesNothing() {
            const progress = named("loginProgressView");
            for (const size of [[400, 300], [1280, 900], [1000, 640]]) {
                root.width = size[0];
                root.height = size[1];
                verify(!page().moving, size.join("x"));
                verify(!progress.visible, size.join("x"));
                compare(named("serverTypeChooser").x, 0);
            }
            tap("serverTypeRow0");
            tryVerify(() => !page().moving);
            root.width = 700;
            verify(!page().moving);
            compare(named("loginForm").mapToItem(named("loginContent"), 0, 0).x, 0);
            root.width = 1000;
        }

        // A screen reader names every field and button of each kind's form.
        function test_everyControlIsNamed() {
            compare(World.unnamedControls(page()), []);
            for (let kind = 0; kind < 6; ++kind) {
                tap("serverTypeRow" + kind);
                tryCompare(page().model, "pageIndex", 1);
                shown("passwordFieldInput");
                compare(World.unnamedControls(page()), [], "kind " + kind);
                tap("reselectButton");
                tryCompare(page().model, "pageIndex", 0);
            }
        }

        function test_subsonicWrongPasswordThenSuccess() {
            fillForm(0, World.subsonicUrl, World.subsonicUser, "wrong-pass-7741");
            tap("loginButton");
            stateIs("fail");
            compare(named("loginOutcomeTitle").text, AppTexts.pick("登录失败", "Login Failed"));
            compare(outcomeText(), AppTexts.pick("请检查网络或者账号密码是否正确",
                                                 "Please check your network or credentials"));
            compare(World.registeredServers(), 0);
            verify(World.logContains("登录失败："));

            // "Relogin" returns to the filled form.
            tap("loginOutcomeButton");
            stateIs("idle");
            compare(named("usernameFieldInput").text, World.subsonicUser);
            typeInto("passwordFieldInput", World.subsonicPassword);
            tap("loginButton");
            stateIs("success");
            compare(World.libraryResets(), 1);
            compare(World.registeredServers(), 1);
            compare(World.secretsInLog(["wrong-pass-7741"]), []);
            enterHome();
        }

        function test_jellyfinChoosesAnAddress() {
            // An address without a scheme offers its http and https forms.
            fillForm(2, World.jellyfinHost, World.jellyfinUser, World.jellyfinPassword);
            tap("loginButton");
            const sheet = shown("loginUrlChoiceSheet");
            compare(sheet.items.length, 2);
            compare(sheet.items[0].title, "http://" + World.jellyfinHost + "/");
            compare(sheet.items[1].title, "https://" + World.jellyfinHost + "/");
            tap("actionSheetRow0");
            stateIs("success");
            compare(World.libraryResets(), 1);
            compare(named("loginOutcomeText").text,
                    AppTexts.pick("请在音乐的海洋中尽情遨游吧～", "Please enjoy the ocean of music~"));
            compare(World.secretsInLog([]), []);
            enterHome();
        }

        function test_jellyfinSheetClosedWithoutChoiceFails() {
            fillForm(2, World.jellyfinHost, World.jellyfinUser, World.jellyfinPassword);
            tap("loginButton");
            shown("loginUrlChoiceSheet");
            // Beside the sheet.
            mouseClick(named("modalBarrier"), 5, 5);
            stateIs("fail");
            compare(outcomeText(), AppTexts.pick("请检查网络或者账号密码是否正确",
                                                 "Please check your network or credentials"));
            verify(World.logContains("未选择访问地址"));
        }

        function test_audioStationAsksForACode() {
            fillForm(4, World.stationUrl, World.stationUser, World.stationPassword);
            tap("loginButton");
            stateIs("otp");
            const field = shown("verificationCodeInput");
            const next = named("verificationContinueButton");
            verify(field.activeFocus);
            // Letters do not go in; five digits are not enough, for the
            // button or for Enter.
            for (const c of "48a291")
                keyClick(c);
            compare(field.text, "48291");
            verify(!next.enabled);
            keyClick(Qt.Key_Return);
            compare(page().model.stateName, "otp");
            keyClick("3");
            verify(next.enabled);
            keyClick(Qt.Key_Return);
            stateIs("success");
            compare(World.libraryResets(), 1);
            compare(World.secretsInLog([]), []);
            enterHome();
        }

        function test_badInputEndsInTheFailView_data() {
            return [
                { tag: "host of blanks", address: "   ", text: "" },
                { tag: "garbage reply", address: World.garbageUrl, text: "Response parse error" },
            ];
        }

        function test_badInputEndsInTheFailView(data) {
            fillForm(0, data.address, "alice", "some-pass-1234");
            tap("loginButton");
            stateIs("fail");
            compare(outcomeText(), data.text.length > 0
                    ? data.text
                    : AppTexts.pick("请检查网络或者账号密码是否正确",
                                    "Please check your network or credentials"));
            compare(World.registeredServers(), 0);
            compare(World.secretsInLog(["some-pass-1234"]), []);
        }

        function test_plexServerThatDoesNotAnswer() {
            tap("serverTypeRow5");
            World.offerPlexServers(page().model, ["Den", "Attic"]);
            stateIs("selectPlexServer");
            const list = shown("mediaLibraryList");
            tryCompare(list, "count", 2);
            compare(page().model.plexServers.markOf(0), "selected");
            tap("mediaLibraryRow1");
            compare(page().model.plexServers.markOf(0), "");
            compare(page().model.plexServers.markOf(1), "selected");
            // The chosen server cannot be reached: the mark turns red and the
            // picker stays for another choice.
            tap("mediaLibraryContinueButton");
            tryCompare(page().model, "plexBusy", false);
            compare(page().model.plexServers.markOf(1), "failed");
            compare(page().model.stateName, "selectPlexServer");
            compare(World.libraryResets(), 0);
        }

        function test_formRejectsEmptyFieldsAndReselects() {
            tap("serverTypeRow5");

            // Plex asks for the account only.
            verify(!named("hostAddressField").visible);
            verify(!named("quickConnectField").visible);
            tap("loginButton");
            compare(page().model.stateName, "idle");
            compare(named("usernameFieldError").text,
                    AppTexts.pick("用户名不能为空", "Username cannot be empty"));
            compare(named("passwordFieldError").text,
                    AppTexts.pick("密码不能为空", "Password cannot be empty"));
            tap("reselectButton");
            tryCompare(page().model, "pageIndex", 0);
            tryCompare(page().model, "selectedType", -1);
        }
    }
}
