// Which pad each player gets, and the menu's pad operations, on virtual pads.
#include "virtual_pads.h"

namespace {

class pads : public with_pads {
protected:
    virtual_pad a, b;  // two models, so two GUIDs
    std::string guid_a, guid_b;

    void attach_two()
    {
        a = attach(0x045E, 0x028E, "Model A");
        b = attach(0x054C, 0x09CC, "Model B");
        guid_a = pad_guid_text(a.id);
        guid_b = pad_guid_text(b.id);
        ASSERT_EQ(guid_a.size(), 32u);
        ASSERT_NE(guid_a, guid_b);
    }

    std::string& choice(int player) { return host.config.players[player].pad_choice; }
    SDL_JoystickID pad_id(int player) { return id_of(host.pads[player]); }
};

TEST_F(pads, choices_give_pads_in_three_passes)
{
    attach_two();
    struct row {
        const char* first;  // "A" and "B" stand for the pads' GUIDs
        const char* second;
        char pad1, pad2;  // '-' for none
    } const rows[] = {
        {"auto", "auto", 'A', 'B'},
        {"B", "auto", 'B', 'A'},
        {"auto", "A", 'B', 'A'},
        {"B", "A", 'B', 'A'},
        {"none", "auto", '-', 'A'},
        {"auto", "none", 'A', '-'},
        {"none", "none", '-', '-'},
        // Both on one GUID: player 1 has it; player 2 gets the free one last.
        {"B", "B", 'B', 'A'},
        // A chosen pad that is not here: any free one, after "auto" has chosen.
        {"0300aaaa5e0400008e02000000000000", "auto", 'B', 'A'},
        {"not a guid at all", "B", 'A', 'B'},
    };
    auto text_of = [&](const char* c) -> std::string {
        return c == std::string("A") ? guid_a : c == std::string("B") ? guid_b : c;
    };
    auto id_for = [&](char p) -> SDL_JoystickID { return p == 'A' ? a.id : p == 'B' ? b.id : 0; };
    for (const row& r : rows) {
        choice(0) = text_of(r.first);
        choice(1) = text_of(r.second);
        assign_pads(host);
        EXPECT_EQ(pad_id(0), id_for(r.pad1)) << r.first << " / " << r.second;
        EXPECT_EQ(pad_id(1), id_for(r.pad2)) << r.first << " / " << r.second;
    }
    EXPECT_FALSE(host.settings_dirty);
}

TEST_F(pads, pads_swapped_exchanges_only_a_full_pair)
{
    attach_two();
    host.pads_swapped = true;
    assign_pads(host);
    EXPECT_EQ(pad_id(0), b.id);
    EXPECT_EQ(pad_id(1), a.id);
    choice(1) = "none";
    assign_pads(host);
    EXPECT_EQ(pad_id(0), a.id);
    EXPECT_EQ(pad_id(1), 0u);
}

TEST_F(pads, one_pad_goes_to_player_one_and_the_texts_say_so)
{
    a = attach(0x045E, 0x028E, "Model A");
    assign_pads(host);
    EXPECT_EQ(pad_id(0), a.id);
    EXPECT_EQ(host.pads[1], nullptr);
    const std::string name = SDL_GetGamepadName(host.pads[0]);
    EXPECT_EQ(first_player_pad_text(host), "Any pad: " + name);
    EXPECT_EQ(second_player_pad_text(host), "Any pad (none connected)");
    EXPECT_EQ(player_pad_text(host, 1), "Any pad (none connected)");

    choice(1) = pad_guid_text(a.id);
    assign_pads(host);
    EXPECT_EQ(pad_id(1), a.id);
    EXPECT_EQ(player_pad_text(host, 1), name);
    EXPECT_EQ(player_pad_text(host, 0), "Any pad (none connected)");
    choice(0) = "none";
    EXPECT_EQ(player_pad_text(host, 0), "None");

    // Unplugged: the chosen pad is remembered and shown as missing.
    detach(a);
    assign_pads(host);
    EXPECT_EQ(host.pads[1], nullptr);
    EXPECT_EQ(player_pad_text(host, 1), "Chosen pad (not connected)");
}

TEST_F(pads, a_pad_without_a_name_is_called_gamepad)
{
    const virtual_pad nameless = attach(0x1209, 0x0C0D, "");
    choice(1) = pad_guid_text(nameless.id);
    assign_pads(host);
    ASSERT_EQ(pad_id(1), nameless.id);
    ASSERT_STREQ(SDL_GetGamepadName(host.pads[1]), "");
    EXPECT_EQ(player_pad_text(host, 1), "Gamepad");
    choice(1) = "auto";
    EXPECT_EQ(player_pad_text(host, 1), "Any pad: Gamepad");
}

TEST_F(pads, a_player_whose_chosen_pad_is_gone_gets_a_free_one)
{
    attach_two();
    choice(0) = guid_a;
    choice(1) = "none";
    assign_pads(host);
    EXPECT_EQ(pad_id(0), a.id);
    detach(a);
    assign_pads(host);
    EXPECT_EQ(pad_id(0), b.id);
    EXPECT_EQ(player_pad_text(host, 0), SDL_GetGamepadName(host.pads[0]));
    EXPECT_EQ(choice(0), guid_a);  // the choice stays for when it comes back
}

TEST_F(pads, cycling_steps_through_auto_the_pads_and_none)
{
    attach_two();
    const std::vector<std::string> forward = {guid_a, guid_b, "none", "auto", guid_a};
    for (const std::string& expected : forward) {
        host.settings_dirty = false;
        cycle_player_pad(host, 1, +1);
        EXPECT_EQ(choice(1), expected);
        EXPECT_TRUE(host.settings_dirty);
    }
    // The pads were given again after each step: player 2 holds the chosen one.
    EXPECT_EQ(pad_id(1), a.id);
    EXPECT_EQ(pad_id(0), b.id);

    choice(1) = "auto";
    cycle_player_pad(host, 1, -1);
    EXPECT_EQ(choice(1), "none");
    EXPECT_EQ(host.pads[1], nullptr);
    cycle_player_pad(host, 1, -1);
    EXPECT_EQ(choice(1), guid_b);

    // A choice that is not in the list counts as "auto".
    choice(0) = "0300aaaa5e0400008e02000000000000";
    cycle_player_pad(host, 0, +1);
    EXPECT_EQ(choice(0), guid_a);
}

TEST_F(pads, choosing_the_other_players_pad_sends_them_to_auto)
{
    attach_two();
    choice(0) = guid_b;
    choice(1) = guid_a;
    cycle_player_pad(host, 1, +1);  // A -> B, which player 1 had chosen
    EXPECT_EQ(choice(1), guid_b);
    EXPECT_EQ(choice(0), "auto");
    EXPECT_EQ(pad_id(1), b.id);
    EXPECT_EQ(pad_id(0), a.id);
    // "none" and "auto" are never taken from the other player.
    choice(0) = "none";
    cycle_player_pad(host, 1, +1);
    EXPECT_EQ(choice(1), "none");
    EXPECT_EQ(choice(0), "none");
}

TEST_F(pads, swapping_pads_of_two_models_swaps_the_choices)
{
    attach_two();
    assign_pads(host);
    ASSERT_EQ(pad_id(0), a.id);
    swap_pads(host);
    EXPECT_EQ(choice(0), guid_b);
    EXPECT_EQ(choice(1), guid_a);
    EXPECT_TRUE(host.settings_dirty);
    EXPECT_FALSE(host.pads_swapped);
    EXPECT_EQ(pad_id(0), b.id);
    EXPECT_EQ(pad_id(1), a.id);
    swap_pads(host);
    EXPECT_EQ(pad_id(0), a.id);
    EXPECT_EQ(pad_id(1), b.id);

    // With one pad: player 2 takes it, player 1 is left with none.
    choice(0) = "auto";
    choice(1) = "none";
    assign_pads(host);
    host.settings_dirty = false;
    swap_pads(host);
    EXPECT_EQ(choice(0), "none");
    EXPECT_EQ(choice(1), guid_a);
    EXPECT_EQ(host.pads[0], nullptr);
    EXPECT_EQ(pad_id(1), a.id);
    EXPECT_TRUE(host.settings_dirty);
}

TEST_F(pads, swapping_twin_pads_exchanges_handles_and_keeps_the_settings)
{
    const virtual_pad one = attach(0x045E, 0x028E, "Model A");
    const virtual_pad two = attach(0x045E, 0x028E, "Model A");
    ASSERT_EQ(pad_guid_text(one.id), pad_guid_text(two.id));
    assign_pads(host);
    ASSERT_EQ(pad_id(0), one.id);
    const settings before = host.config;
    swap_pads(host);
    EXPECT_EQ(pad_id(0), two.id);
    EXPECT_EQ(pad_id(1), one.id);
    EXPECT_TRUE(host.pads_swapped);
    EXPECT_FALSE(host.settings_dirty);
    EXPECT_EQ(host.config.players[0].pad_choice, before.players[0].pad_choice);
    EXPECT_EQ(host.config.players[1].pad_choice, before.players[1].pad_choice);
    // The exchange outlives a pad being added or removed.
    assign_pads(host);
    EXPECT_EQ(pad_id(0), two.id);
    swap_pads(host);
    EXPECT_EQ(pad_id(0), one.id);
    EXPECT_FALSE(host.pads_swapped);
}

TEST_F(pads, swapping_two_models_after_a_twin_swap_still_swaps)
{
    virtual_pad one = attach(0x045E, 0x028E, "Model A");
    virtual_pad two = attach(0x045E, 0x028E, "Model A");
    assign_pads(host);
    swap_pads(host);
    ASSERT_TRUE(host.pads_swapped);
    // One twin leaves and another model comes: the exchange still stands.
    detach(two);
    const virtual_pad other = attach(0x054C, 0x09CC, "Model B");
    assign_pads(host);
    ASSERT_EQ(pad_id(0), other.id);
    ASSERT_EQ(pad_id(1), one.id);
    // Now the choices tell the pads apart, and the old exchange must not undo them.
    swap_pads(host);
    EXPECT_EQ(pad_id(0), one.id);
    EXPECT_EQ(pad_id(1), other.id);
    EXPECT_FALSE(host.pads_swapped);
}

TEST_F(pads, swapping_without_pads_only_flips_the_exchange)
{
    swap_pads(host);
    EXPECT_TRUE(host.pads_swapped);
    EXPECT_FALSE(host.settings_dirty);
    EXPECT_EQ(choice(0), "auto");
    EXPECT_EQ(choice(1), "auto");
}

TEST_F(pads, reset_restores_defaults_and_takes_the_keys_from_the_other_player)
{
    attach_two();
    player_bindings& p1 = host.config.players[0];
    player_bindings& p2 = host.config.players[1];
    p1.keys.fill(0);
    p1.pad.fill(-1);
    p1.pad_choice = "none";
    p2.keys[action_guard] = SDL_SCANCODE_Z;  // player 1's default guard
    p2.keys[action_start] = SDL_SCANCODE_1;  // player 1's default start
    p2.pad[action_punch] = SDL_GAMEPAD_BUTTON_NORTH;
    assign_pads(host);
    EXPECT_EQ(pad_id(1), a.id);

    reset_player_controls(host, 0);
    const player_bindings defaults = default_player_bindings(0);
    EXPECT_EQ(p1.keys, defaults.keys);
    EXPECT_EQ(p1.pad, defaults.pad);
    EXPECT_EQ(p1.pad_choice, "auto");
    EXPECT_EQ(p2.keys[action_guard], 0);
    EXPECT_EQ(p2.keys[action_start], 0);
    EXPECT_EQ(p2.keys[action_punch], SDL_SCANCODE_N);
    EXPECT_EQ(p2.pad[action_punch], SDL_GAMEPAD_BUTTON_NORTH);  // pads are per player
    EXPECT_TRUE(host.settings_dirty);
    EXPECT_EQ(pad_id(0), a.id);
    EXPECT_EQ(pad_id(1), b.id);
}

} // namespace
