/*
 * Keeps the queue reference for outputs; playback itself is left to subclasses.
 */
#include "player.h"

Player::Player(PlayQueueManager &queueManager, QObject *parent)
    : QObject(parent), m_queueManager(queueManager)
{
}

Player::~Player() = default;
