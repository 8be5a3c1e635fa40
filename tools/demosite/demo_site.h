#pragma once

#include "signer.h"
#include "update_offer.h"

#include <httplib.h>

#include <string>

// The web site as the program's own exchanges see it, on 127.0.0.1: the update query and its
// files, the logout, the room search and the login monitor. The home site
// (http://localhost:PORT) and the second site (http://127.0.0.1:PORT/) are the same server.
class DemoSite final {
public:
    // Every update reply is signed by signer. fileDelayMs holds back every answer with an
    // update file that long, so that a download can be watched.
    DemoSite(UpdateOffer offer, Signer signer, int fileDelayMs);

    // port 0 picks a free port. Returns the port, or -1 when it cannot be had.
    int Bind(int port);
    void Run();
    // The room search also finds the live rooms of the site's pages.
    void OfferLiveRooms() { m_liveRooms = true; }
    // Lets further pages join the same server before it runs.
    httplib::Server& Server() { return m_server; }

private:
    void AddRoutes();
    void AnswerUpdate(const httplib::Request& request, httplib::Response& response) const;
    void AnswerFile(const httplib::Request& request, httplib::Response& response) const;
    void AnswerRoomSearch(const httplib::Request& request, httplib::Response& response) const;
    std::string HostOf(const httplib::Request& request) const;

    httplib::Server m_server;
    UpdateOffer m_offer;
    Signer m_signer;
    int m_fileDelayMs;
    int m_port = -1;
    bool m_liveRooms = false;
};
