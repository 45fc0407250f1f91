// Core Audio's device topology: an endpoint's topology has one connector, connected to a connector
// of the adapter's topology (the card's kernel-streaming wave filter, whose device id is that
// filter's interface path); a connector is also a part, and a part knows its topology.
#pragma once

#include "mmdeviceapi.h"

// The kinds a connector's GetType reports.
enum ConnectorType { Unknown_Connector = 0, Physical_Internal = 1, Physical_External = 2, Software_IO = 3, Software_Fixed = 4, Network = 5 };
// The direction a connector's GetDataFlow reports.
enum DataFlow { In = 0, Out = 1 };
// What GetPartType reports: whether a part is a connector or a subunit.
enum PartType { Connector = 0, Subunit = 1 };

// Interface ids passed to QueryInterface or Activate to ask for each of these interfaces.
DEFINE_GUID_VALUE(IID_IDeviceTopology, 0x2A07407E, 0x6497, 0x4A18, 0x97, 0x87, 0x32, 0xF7, 0x9B, 0xD0, 0xD9, 0x8F);
DEFINE_GUID_VALUE(IID_IConnector, 0x9C2C4058, 0x23F5, 0x41DE, 0x87, 0x7A, 0xDF, 0x3A, 0xF2, 0x36, 0xA0, 0x9E);
DEFINE_GUID_VALUE(IID_IPart, 0xAE2DE0E4, 0x5BCA, 0x4F2D, 0xAA, 0x46, 0x5D, 0x13, 0xF8, 0xFD, 0xB3, 0xA9);

// Forward declarations so the interfaces can name one another in their methods.
struct IConnector;
struct IPart;
struct ISubunit;
struct IPartsList;
struct IControlInterface;
struct IControlChangeNotify;

struct IDeviceTopology : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetConnectorCount(UINT* pCount) = 0;
    // nIndex counts from 0 up to, but not including, the value GetConnectorCount gives.
    virtual HRESULT STDMETHODCALLTYPE GetConnector(UINT nIndex, IConnector** ppConnector) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubunitCount(UINT* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubunit(UINT nIndex, ISubunit** ppSubunit) = 0;
    // Takes the number a part's GetLocalId reports.
    virtual HRESULT STDMETHODCALLTYPE GetPartById(UINT nId, IPart** ppPart) = 0;
    // Task memory, freed by the caller.
    virtual HRESULT STDMETHODCALLTYPE GetDeviceId(LPWSTR* ppwstrDeviceId) = 0;
    // Returns the parts lying between two parts as a parts list.
    virtual HRESULT STDMETHODCALLTYPE GetSignalPath(IPart* pIPartFrom, IPart* pIPartTo, BOOL bRejectMixedPaths,
                                                    IPartsList** ppParts) = 0;
};

struct IConnector : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetType(ConnectorType* pType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDataFlow(DataFlow* pFlow) = 0;
    // ConnectTo and Disconnect change the link that IsConnected and the GetConnected… methods
    // report.
    virtual HRESULT STDMETHODCALLTYPE ConnectTo(IConnector* pConnectTo) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsConnected(BOOL* pbConnected) = 0;
    // E_NOTFOUND when the connector is not connected.
    virtual HRESULT STDMETHODCALLTYPE GetConnectedTo(IConnector** ppConTo) = 0;
    // These answer with the connected connector's id and its topology's device id, handing strings
    // back through LPWSTR* as GetDeviceId does.
    virtual HRESULT STDMETHODCALLTYPE GetConnectorIdConnectedTo(LPWSTR* ppwstrConnectorId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeviceIdConnectedTo(LPWSTR* ppwstrDeviceId) = 0;
};

struct IPart : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetName(LPWSTR* ppwstrName) = 0;
    // The part's number within its topology, as GetPartById accepts it.
    virtual HRESULT STDMETHODCALLTYPE GetLocalId(UINT* pnId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGlobalId(LPWSTR* ppwstrGlobalId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPartType(PartType* pPartType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubType(GUID* pSubType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetControlInterfaceCount(UINT* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetControlInterface(UINT nIndex, IControlInterface** ppInterfaceDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumPartsIncoming(IPartsList** ppParts) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumPartsOutgoing(IPartsList** ppParts) = 0;
    // The topology the part belongs to.
    virtual HRESULT STDMETHODCALLTYPE GetTopologyObject(IDeviceTopology** ppTopology) = 0;
    // Returns, in ppvObject, the interface named by refiid for this part.
    virtual HRESULT STDMETHODCALLTYPE Activate(DWORD dwClsContext, REFIID refiid, void** ppvObject) = 0;
    // A callback registered here is removed by passing the same pNotify pointer to
    // UnregisterControlChangeCallback.
    virtual HRESULT STDMETHODCALLTYPE RegisterControlChangeCallback(REFGUID riid, IControlChangeNotify* pNotify) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterControlChangeCallback(IControlChangeNotify* pNotify) = 0;
};
