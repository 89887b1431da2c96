#!/usr/bin/env python3
"""Forwards TCP from LISTEN_PORT to TARGET_PORT on 127.0.0.1, holding every chunk DELAY_MS/2 in
each direction, so a round trip takes DELAY_MS more: the link of a distant office, for kernels
without netem. Order is kept; a chunk is never held longer than its delay."""
import asyncio
import sys

listen_port, target_port, delay_ms = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
half = delay_ms / 2000.0


async def pipe(reader, writer):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            if data is None:
                writer.close()
                return
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()

    sender = asyncio.ensure_future(send())
    while True:
        data = await reader.read(65536)
        await queue.put((loop.time() + half, data or None))
        if not data:
            break
    await sender


async def serve(client_reader, client_writer):
    server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    await asyncio.gather(pipe(client_reader, server_writer), pipe(server_reader, client_writer),
                         return_exceptions=True)


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", listen_port)
    print("ready", flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
