# The icon in the hicolor theme: PNGs rendered by icons/render.sh, and the scalable drawing.
foreach(size ${QUORVEL_ICON_SIZES})
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/hicolor/${size}x${size}/apps/${QUORVEL_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/${QUORVEL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
